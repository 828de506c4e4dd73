#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace mirelto {

class AppStore;
class CommandListModel;
class Defaults;

// What the commands page offers: the focused app's own commands (the
// built-in "mirelto." ones left out), the built-in reload and developer
// menu, and opening a link in the app with the recently opened links,
// which outlive the page in the settings ("urlHistory", "lastURL").
class CommandsModel : public QObject {
    Q_OBJECT
public:
    static constexpr int historyCap = 8;

    CommandsModel(AppStore& store, Defaults& defaults, QObject* parent = nullptr);

    // The focused app's commands, by name with their typed arguments.
    CommandListModel* commands() const { return commands_; }

    // The link field's text, untrimmed.
    QString url() const { return url_; }
    void setUrl(const QString& url);
    // Disabled only while the field is empty (spaces enable it).
    bool canOpen() const { return !url_.isEmpty(); }
    const QStringList& history() const { return history_; }
    // The focused app is known but not connected.
    bool disconnected() const;
    bool hasFocus() const;

    void reload();
    void devMenu();
    // Opens the field's link trimmed of spaces and tabs; remembers it whether
    // or not the app got it.
    void openURL();
    // Puts a remembered link in the field and opens it.
    void openHistory(int index);
    void runCommand(int row);

    // Spaces and tabs off both ends; line breaks stay.
    static QString trimmed(const QString& text);
    // The stored history: a JSON array of strings, anything else empty.
    static QStringList storedHistory(const Defaults& defaults);

Q_SIGNALS:
    void urlChanged();
    void historyChanged();
    // The command list, the notice or the hint may show something else.
    void focusChanged();

private:
    void refreshCommands();

    AppStore& store_;
    Defaults& defaults_;
    CommandListModel* commands_;
    QString url_;
    QStringList history_;
};

} // namespace mirelto
