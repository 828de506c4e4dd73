#pragma once

#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;

namespace mirelto {

class EmptyState;

// The empty page of the backend tools: the empty-state block with a row of
// action buttons under it, centred in the space offered. The texts come
// translated from the caller.
class BackendEmpty : public QWidget {
    Q_OBJECT
public:
    BackendEmpty(const QString& icon, const QString& title, const QString& hint, std::optional<QString> art,
                 const std::vector<QWidget*>& buttons, QWidget* parent = nullptr);

    EmptyState* state() const { return state_; }
    QWidget* buttonRow() const { return buttons_; }

private:
    EmptyState* state_;
    QWidget* buttons_;
};

} // namespace mirelto
