#pragma once

#include "platform/FilePanels.h"

#include <QStringList>

namespace mirelto::test {

// File choosers that answer a save with a set path and an open with set
// files (empty: cancelled) and remember what they were asked and which
// folders were revealed.
struct AnsweringPanels : FilePanels {
    QString answer;
    Save asked;
    QStringList chosen;
    int opens = 0;
    QStringList revealed;

    QStringList open(const Open&) override
    {
        ++opens;
        return chosen;
    }
    QString save(const Save& request) override
    {
        asked = request;
        return answer;
    }
    void reveal(const QString& path) override { revealed << path; }
};

} // namespace mirelto::test
