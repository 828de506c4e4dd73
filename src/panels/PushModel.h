#pragma once

#include "store/PushSamples.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace mirelto {

class AppStore;
class Defaults;
class FocusWatch;

// The push page's state and actions: the mode, the payload being edited,
// pushes to the app's handlers or through the system, the recently sent
// payloads and the deep links opened before.
class PushModel : public QObject {
    Q_OBJECT
public:
    enum class Mode { handler, system };
    struct Note {
        bool ok = false;
        QString text;
        bool operator==(const Note&) const = default;
    };

    static inline const QString modeKey = QStringLiteral("mirelto.pushMode");
    static inline const QString historyKey = QStringLiteral("mirelto.pushHistory");
    static inline const QString linksKey = QStringLiteral("mirelto.deeplinks");
    static constexpr qsizetype historyLimit = 10;
    static constexpr qsizetype linksLimit = 20;
    static const QString& titleBodyAndData();
    static const QString& apnsWithAps();

    PushModel(AppStore& store, Defaults& defaults, QObject* parent = nullptr);

    // Any stored value but "system" is the handler mode.
    Mode mode() const;
    void setMode(Mode mode);
    const QString& payload() const { return payload_; }
    void setPayload(const QString& payload) { payload_ = payload; }
    // Loads a text into the editor and clears the result.
    void use(const QString& payload);
    void send();
    const std::optional<Note>& note() const { return note_; }
    const QString& target() const { return target_; }
    bool sending() const { return sending_; }
    bool connected() const;
    bool canSend() const { return connected() && !sending_; }

    QStringList history() const;
    void remember(const QString& payload);
    // One line for a stored payload: its lines joined by spaces, 60 characters at most.
    static QString summary(const QString& payload);

    const QString& url() const { return url_; }
    void setUrl(const QString& url);
    bool canOpen() const;
    QStringList links() const;
    void open(const QString& link);

    // The focused app's samples.
    std::vector<PushSample> samples() const;

Q_SIGNALS:
    // Note, target, sending, mode or payload changed.
    void changed();
    void historyChanged();
    void linksChanged();
    void urlChanged();
    // Focus, connection or the focused app's samples changed.
    void focusChanged();

private:
    void clearResult();

    AppStore& store_;
    Defaults& defaults_;
    FocusWatch* focus_;
    QString payload_;
    std::optional<Note> note_;
    QString target_;
    bool sending_ = false;
    QString url_;
};

} // namespace mirelto
