#include "api/ApiClient.h"

namespace mirelto {

ApiClient::ApiClient(QObject* parent) : QObject(parent) {}

} // namespace mirelto
