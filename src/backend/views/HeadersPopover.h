#pragma once

#include "api/ApiBinding.h"
#include "api/ApiRecords.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

namespace mirelto {

// The headers popover of a backend tool: a "Headers" pane header over the
// pairs editor of the tool's header rows, hanging from its button. A click
// outside closes it.
class ApiPairsEditor;

class HeadersPopover : public QFrame {
    Q_OBJECT
public:
    // `lost` tells the rows whose secret value was lost with the last run.
    HeadersPopover(ApiBinding<std::vector<ApiPair>> headers, std::function<bool(const ApiPair&)> lost, QSize size,
                   QWidget* parent);

    ApiPairsEditor* editor() const { return editor_; }
    void showBelow(QWidget* anchor);

    // The binding of a model's header rows: headers(), setHeaders() and
    // headersChanged(), held weakly; and its headerLost().
    template <typename Model>
    static ApiBinding<std::vector<ApiPair>> binding(Model& model)
    {
        ApiBinding<std::vector<ApiPair>> out;
        QPointer<Model> m(&model);
        out.read = [m] { return m ? m->headers() : std::vector<ApiPair> {}; };
        out.write = [m](const std::vector<ApiPair>& rows) {
            if (m)
                m->setHeaders(rows);
        };
        out.observe = [m](QObject* context, std::function<void()> slot) {
            if (m)
                QObject::connect(m, &Model::headersChanged, context, std::move(slot));
        };
        return out;
    }
    template <typename Model>
    static std::function<bool(const ApiPair&)> lostRows(Model& model)
    {
        QPointer<Model> m(&model);
        return [m](const ApiPair& row) { return m && m->headerLost(row); };
    }

Q_SIGNALS:
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    ApiPairsEditor* editor_;
};

} // namespace mirelto
