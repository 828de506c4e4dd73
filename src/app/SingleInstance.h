#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace mirelto {

// One running interface per user. The first process listens on a per-user
// local socket; a later one hands it the URL it was started with (or an
// empty line, meaning "come to the front") and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Largest message a second process may hand over.
    static constexpr qsizetype maxMessage = 64 * 1024;

    // `name` empty: the per-user default.
    explicit SingleInstance(QString name = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user socket: in the user's runtime folder when it is private
    // to the user, else in a private folder made under the cache folder;
    // empty when neither can be had.
    static QString defaultName();
    // Whether `folder` is a real folder (no link) owned by this user that no
    // one else may enter, read or write; says why not in `why`.
    static bool isPrivateFolder(const QString& folder, QString* why = nullptr);

    // Hands `message` to a running instance of this user; true when one took
    // it. Nothing is sent to a socket outside a private folder or to a
    // process of another user.
    static bool handOver(const QString& name, const QString& message, int timeoutMs = 2000);
    // Starts listening; false (with error()) when another instance answers
    // or listening is impossible. A socket left behind by a crashed
    // instance, or answered by a process of another user, is taken over.
    bool listen();
    QString error() const { return error_; }
    QString name() const { return name_; }

Q_SIGNALS:
    // A later process handed over this text (empty: just come forward).
    void received(const QString& message);

private:
    void accept();

    QString name_;
    QLocalServer server_;
    QString error_;
};

} // namespace mirelto
