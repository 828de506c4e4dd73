// Kept apart from the parser, which runs off the UI thread and must not touch
// the text lookup.
#include "graphql/GQLSchema.h"

#include "localisation/FeatureStrings.h"

namespace mirelto {

QString GQLSchemaError::message() const
{
    if (kind == Kind::notIntrospection && detail.isEmpty())
        return BL::t("The response has no __schema. Introspection may be disabled on this server.",
                     "В ответе нет __schema. Возможно, интроспекция на этом сервере отключена.");
    return detail;
}

} // namespace mirelto
