#pragma once

#include <QString>
#include <QStringView>

namespace mirelto {

// The text without spaces and tabs at either end; line breaks stay, as the
// backend tools' names and addresses ask.
inline QString trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text.toString();
}

} // namespace mirelto
