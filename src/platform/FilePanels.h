#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace mirelto {

// The file choosers the core asks for. No core class opens a dialog: the
// views install the QFileDialog implementation at start, and tests install
// their own answers. Until one is installed every question is cancelled.
class FilePanels {
public:
    struct Open {
        QString title;
        // Name filters such as "SQLite (*.db *.sqlite)"; empty for any file.
        QStringList filters;
        bool multiple = false;
        QString folder;
    };
    struct Save {
        QString title;
        QString proposedName;
        QStringList filters;
        QString folder;
        // Added to a chosen name that has no suffix, such as "json".
        QString defaultSuffix;
    };

    virtual ~FilePanels() = default;

    // The chosen existing files; empty when cancelled.
    virtual QStringList open(const Open& request) = 0;
    // The chosen path; empty when cancelled.
    virtual QString save(const Save& request) = 0;
    virtual void reveal(const QString& path) = 0;

    static FilePanels& shared();
    static void setShared(std::shared_ptr<FilePanels> panels);
};

} // namespace mirelto
