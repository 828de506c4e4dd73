#pragma once

#include "navigation/BackendTool.h"

#include <QWidget>

namespace mirelto {

class AppStore;

// The page of one backend tool, over the section's long-lived models. Built
// anew each time the tool is shown. A tool whose page does not exist yet
// shows the placeholder every unbuilt page shows.
class BackendToolView : public QWidget {
    Q_OBJECT
public:
    BackendToolView(BackendTool tool, AppStore& store, QWidget* parent = nullptr);

    BackendTool tool() const { return tool_; }
    // The tool's own page inside; null while it shows the placeholder.
    QWidget* page() const { return page_; }

private:
    BackendTool tool_;
    QWidget* page_ = nullptr;
};

} // namespace mirelto
