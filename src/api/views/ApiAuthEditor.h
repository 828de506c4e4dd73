#pragma once

#include "api/ApiBinding.h"

#include <QWidget>

#include <functional>

#include <vector>

class QComboBox;
class QLabel;

namespace mirelto {

class ApiTextWell;
class SegmentedPills;

// The Auth tab of the request editor: the kind, then the fields of that
// kind. The fields of every kind are kept, so switching back shows them.
class ApiAuthEditor : public QWidget {
    Q_OBJECT
public:
    explicit ApiAuthEditor(ApiBinding<ApiAuth> auth, QWidget* parent = nullptr);

    QComboBox* kindPicker() const { return kind_; }
    ApiTextWell* tokenField() const { return token_; }
    ApiTextWell* usernameField() const { return username_; }
    ApiTextWell* passwordField() const { return password_; }
    ApiTextWell* keyNameField() const { return keyName_; }
    ApiTextWell* keyValueField() const { return keyValue_; }
    SegmentedPills* addTo() const { return addTo_; }
    QLabel* note() const { return note_; }
    QLabel* footer() const { return footer_; }
    // The page of fields shown for the current kind.
    QWidget* currentFields() const;
    // Which secret fields ("token", "password", "keyValue") lost their
    // value with the last run; they ask for it.
    void setLost(std::function<bool(const QString&)> lost);

private:
    QWidget* labeled(QWidget* page, const QString& label, ApiTextWell* field);
    ApiTextWell* field(const QString& hint, bool secure, QString ApiAuth::*member);
    void refresh();
    void refreshLook();

    ApiBinding<ApiAuth> auth_;
    std::function<bool(const QString&)> lost_;
    QComboBox* kind_;
    std::vector<QWidget*> pages_;
    QLabel* note_;
    ApiTextWell* token_;
    ApiTextWell* username_;
    ApiTextWell* password_;
    ApiTextWell* keyName_;
    ApiTextWell* keyValue_;
    SegmentedPills* addTo_;
    QLabel* footer_;
    QList<QLabel*> labels_;
};

} // namespace mirelto
