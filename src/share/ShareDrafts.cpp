/*
 * Keeps one pending share draft and signals changes to it; apiAction feeds it from the API client.
 */
#include "share/ShareDrafts.h"

#include <QPointer>

namespace mirelto {

ShareDrafts& ShareDrafts::shared()
{
    static ShareDrafts* instance = new ShareDrafts;
    return *instance;
}

void ShareDrafts::setDraft(std::optional<ShareDraft> draft)
{
    if (draft_ == draft)
        return;
    draft_ = std::move(draft);
    Q_EMIT draftChanged();
}

void ShareDrafts::share(ShareItem item)
{
    // The new id makes even an equal item differ from the current draft, so setDraft still
    // signals.
    setDraft(ShareDraft{QUuid::createUuid(), std::move(item)});
}

ApiShareAction ShareDrafts::apiAction()
{
    return [self = QPointer<ShareDrafts>(this)](ApiShareable shareable) {
        if (self)
            std::visit([&](auto& value) { self->share(ShareItem(std::move(value))); }, shareable);
    };
}

} // namespace mirelto
