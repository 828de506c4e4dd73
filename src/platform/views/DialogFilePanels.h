#pragma once

#include "platform/FilePanels.h"

namespace mirelto {

// The file choosers as Qt's own modal dialogs, over the active window.
class DialogFilePanels : public FilePanels {
public:
    QStringList open(const Open& request) override;
    QString save(const Save& request) override;
    void reveal(const QString& path) override;
};

} // namespace mirelto
