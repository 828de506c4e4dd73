/*
 * Holds the process-wide file chooser behind a mutex, starting with one that answers every
 * question with an empty result.
 */
#include "platform/FilePanels.h"

#include <mutex>

namespace mirelto {

namespace {

class NoPanels : public FilePanels {
public:
    QStringList open(const Open&) override { return {}; }
    QString save(const Save&) override { return {}; }
    void reveal(const QString&) override { }
};

std::mutex panelsMutex;
std::shared_ptr<FilePanels>& installed()
{
    static std::shared_ptr<FilePanels> panels = std::make_shared<NoPanels>();
    return panels;
}

} // namespace

FilePanels& FilePanels::shared()
{
    std::lock_guard guard(panelsMutex);
    return *installed();
}

// Null puts the cancelling chooser back, so shared() can dereference without a check. The mutex
// covers the swap, not calls on the returned reference.
void FilePanels::setShared(std::shared_ptr<FilePanels> panels)
{
    std::lock_guard guard(panelsMutex);
    installed() = panels ? std::move(panels) : std::make_shared<NoPanels>();
}

} // namespace mirelto
