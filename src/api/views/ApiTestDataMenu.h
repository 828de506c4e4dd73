#pragma once

#include "ui/views/GlassIconMenu.h"

namespace mirelto {

class ApiClient;

// The toolbar menu that puts test data on the clipboard: a dynamic
// variable's placeholder, or a value made now. Each copy says so in the
// store's notice.
class ApiTestDataMenu : public GlassIconMenu {
    Q_OBJECT
public:
    explicit ApiTestDataMenu(ApiClient& client, QWidget* parent = nullptr);

    // Puts the text on the clipboard alone and says "Copied: text".
    void copy(const QString& text);
    // Copies the placeholder of the table's entry at this place.
    void copyVariable(int index);
    // Copies a value of the "Copy a value now" button at this place.
    void copyValue(int index);

private:
    ApiClient& client_;
};

} // namespace mirelto
