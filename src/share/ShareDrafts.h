#pragma once

#include "share/ShareItem.h"
#include "api/ApiSharing.h"

#include <QObject>

#include <optional>

namespace mirelto {

// The item waiting to be shared; setting one asks for the compose sheet.
class ShareDrafts : public QObject {
    Q_OBJECT
public:
    static ShareDrafts& shared();
    using QObject::QObject;

    const std::optional<ShareDraft>& draft() const { return draft_; }
    void setDraft(std::optional<ShareDraft> draft);
    // A draft of one item, with an identity of its own.
    void share(ShareItem item);

    // The API client's "Share securely…", made a draft here.
    ApiShareAction apiAction();

Q_SIGNALS:
    void draftChanged();

private:
    std::optional<ShareDraft> draft_;
};

} // namespace mirelto
