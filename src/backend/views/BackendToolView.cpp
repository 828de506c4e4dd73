#include "backend/views/BackendToolView.h"

#include "account/Account.h"
#include "share/views/ApiSharesButton.h"
#include "api/views/ApiClientView.h"
#include "backend/Backend.h"
#include "api/BackendFiles.h"
#include "db/DBModels.h"
#include "graphql/GQLRecords.h"
#include "realtime/RealtimeRecords.h"
#include "db/views/DBView.h"
#include "graphql/views/GraphQLView.h"
#include "realtime/views/RealtimeView.h"
#include "share/ShareDrafts.h"
#include "guide/views/ToolGuideFrame.h"
#include "store/AppStore.h"
#include "utilities/views/UtilitiesView.h"

#include <QVBoxLayout>

namespace mirelto {

BackendToolView::BackendToolView(BackendTool tool, AppStore& store, QWidget* parent) : QWidget(parent), tool_(tool)
{
    Backend& backend = Backend::shared();
    // The tools' folders exist from the first page on; one that cannot be
    // made leaves its tool on its empty state, and its writes say why.
    BackendFiles::folder(GQLFiles::folder);
    BackendFiles::folder(RealtimeFiles::folder);
    BackendFiles::folder(DBFiles::folder);

    switch (tool) {
    case BackendTool::http:
        if (store.api())
            page_ = new ApiClientView(*store.api(), ShareDrafts::shared().apiAction(),
                                      new ApiSharesButton(Account::shared()), this);
        break;
    case BackendTool::graphql:
        if (store.api())
            page_ = new GraphQLView(backend.graphql(), *store.api(), this);
        break;
    case BackendTool::realtime:
        page_ = new RealtimeView(backend.realtime(), store, this);
        break;
    case BackendTool::database:
        page_ = new DBView(backend.databases(), this);
        break;
    case BackendTool::utilities:
        page_ = new UtilitiesView(this);
        break;
    default:
        break;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The API client is the "api" tool's page, with that tool's guidance.
    QWidget* shown = page_ && tool == BackendTool::http ? toolGuide(Tool::api, page_, this) : page_;
    // Every backend tool has its page and the store always has its API client.
    column->addWidget(shown ? shown : new QWidget(this));
}

} // namespace mirelto
