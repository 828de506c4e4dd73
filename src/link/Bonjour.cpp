/*
 * Advertises one service through the Avahi client library, with Qt socket notifiers and timers
 * standing in for Avahi's own main loop. publish() records what is wanted and starts the client;
 * the actual registration happens in addService(), once clientChanged() reports a running daemon.
 * groupChanged() then either confirms the name or picks another one and registers again. The
 * wanted flag, name and port live in Private and outlast a daemon restart, so a new client can
 * repeat the registration. All of it must run on one thread with an event loop, as the notifiers
 * and timers belong to the thread that creates them.
 */
#include "link/Bonjour.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/watch.h>

#include <sys/time.h>

#include <algorithm>

// Avahi's poll abstraction served by the Qt event loop of the current thread,
// so the client runs on the thread that owns it and needs no thread of its own.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    // The event being delivered, kept so that watchEvents() can answer from inside the callback.
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    bool dispatching = false;
    // Set when Avahi frees the watch from within its own callback; fireWatch() then destroys it
    // after the callback returns.
    bool freed = false;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

// One Avahi timer on a single-shot QTimer. The two flags delay its deletion in the same way as for
// a watch.
struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    bool dispatching = false;
    bool freed = false;
    QTimer* timer = nullptr;
};

namespace mirelto {

namespace {

void destroyWatch(AvahiWatch* w, bool deferred)
{
    for (QSocketNotifier* n : {w->read, w->write}) {
        n->setEnabled(false);
        // The connected lambdas hold `w`, which is deleted below, while a notifier passed to
        // deleteLater() lives on until the event loop gets to it.
        QObject::disconnect(n, nullptr, nullptr, nullptr);
        // A notifier that is emitting right now must not be deleted under itself.
        if (deferred)
            n->deleteLater();
        else
            delete n;
    }
    delete w;
}

void fireWatch(AvahiWatch* w, AvahiWatchEvent event)
{
    w->happened = event;
    w->dispatching = true;
    w->callback(w, w->fd, event, w->userdata);
    w->dispatching = false;
    // The callback may have called watchFree() on this very watch. `w` stays allocated until here
    // so that the flag can still be read.
    if (w->freed)
        destroyWatch(w, true);
}

void updateWatch(AvahiWatch* w, AvahiWatchEvent events)
{
    w->read->setEnabled(events & AVAHI_WATCH_IN);
    w->write->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata)
{
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(w->read, &QSocketNotifier::activated, w->read, [w] { fireWatch(w, AVAHI_WATCH_IN); });
    QObject::connect(w->write, &QSocketNotifier::activated, w->write, [w] { fireWatch(w, AVAHI_WATCH_OUT); });
    // A new QSocketNotifier starts enabled, so the directions Avahi did not ask for are switched
    // off before the event loop can fire them.
    updateWatch(w, events);
    return w;
}

AvahiWatchEvent watchEvents(AvahiWatch* w)
{
    return w->happened;
}

void watchFree(AvahiWatch* w)
{
    if (w->dispatching) {
        w->freed = true;
        // No further event may arrive between this call and the destruction in fireWatch().
        w->read->setEnabled(false);
        w->write->setEnabled(false);
        return;
    }
    destroyWatch(w, false);
}

void armTimeout(AvahiTimeout* t, const struct timeval* tv)
{
    // Avahi passes a null time to disarm a timeout without freeing it.
    if (!tv) {
        t->timer->stop();
        return;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    // Avahi gives an absolute wall-clock time and QTimer wants a delay. From 10.9 s to 12.1 s this
    // is 2 * 1000 + (-800000) / 1000 = 1200 ms.
    const qint64 ms = (qint64(tv->tv_sec) - now.tv_sec) * 1000 + (qint64(tv->tv_usec) - now.tv_usec) / 1000;
    // A time already past becomes 0 and fires on the next pass of the event loop. The upper bound
    // of one day, 86400000 ms, fits an int.
    t->timer->start(int(std::clamp<qint64>(ms, 0, 24 * 3600 * 1000)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback, void* userdata)
{
    auto* t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = new QTimer;
    // Avahi timeouts fire once; to run again, the callback arms the timer anew through
    // armTimeout().
    t->timer->setSingleShot(true);
    QObject::connect(t->timer, &QTimer::timeout, t->timer, [t] {
        t->dispatching = true;
        t->callback(t, t->userdata);
        t->dispatching = false;
        if (t->freed) {
            QObject::disconnect(t->timer, nullptr, nullptr, nullptr);
            // The timer is still emitting here, so its deletion has to wait for the event loop.
            t->timer->deleteLater();
            delete t;
        }
    });
    armTimeout(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout* t)
{
    // Stopped before the flag is looked at, so a timer that its own callback had armed again
    // cannot fire after being freed.
    t->timer->stop();
    if (t->dispatching) {
        t->freed = true;
        return;
    }
    QObject::disconnect(t->timer, nullptr, nullptr, nullptr);
    delete t->timer;
    delete t;
}

} // namespace

struct Bonjour::Private {
    Bonjour* q = nullptr;
    AvahiPoll poll{};
    QByteArray type;
    QByteArray name;        // the name asked for or its latest alternative
    // Empty until the daemon confirms the registration, and cleared whenever that confirmation no
    // longer holds.
    QString registered;
    quint16 port = 0;
    // Tells addService() whether to register when the daemon comes up; withdraw() clears it, so a
    // later reconnect publishes nothing.
    bool wanted = false;
    AvahiClient* client = nullptr;
    // Belongs to the client and is freed with it, so it must never be used after stopClient().
    AvahiEntryGroup* group = nullptr;

    void startClient()
    {
        int error = 0;
        // NO_FAIL: keeps waiting for a daemon that is not (yet) running.
        client = avahi_client_new(&poll, AVAHI_CLIENT_NO_FAIL, &Private::clientChanged, this, &error);
    }

    void stopClient()
    {
        if (client)
            avahi_client_free(client); // frees the group too
        client = nullptr;
        group = nullptr;
        registered.clear();
    }

    static void clientChanged(AvahiClient* c, AvahiClientState state, void* userdata)
    {
        auto* self = static_cast<Private*>(userdata);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            self->addService(c);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name changes; Avahi asks for the services again once running.
            if (self->group)
                avahi_entry_group_reset(self->group);
            self->registered.clear();
            break;
        case AVAHI_CLIENT_FAILURE:
            // A client that lost its daemon cannot be used again, so it is replaced. The new one
            // reports S_RUNNING when the daemon is back, and addService() then registers under the
            // latest name.
            if (avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED) {
                // The daemon went away: wait for it to come back.
                self->client = c;
                // The client is freed inside its own callback here. The watch being dispatched
                // survives that because watchFree() only marks it.
                self->stopClient();
                self->startClient();
            }
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
        }
    }

    static void groupChanged(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata)
    {
        auto* self = static_cast<Private*>(userdata);
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->registered = QString::fromUtf8(self->name);
            if (self->q->onRegistered)
                self->q->onRegistered(self->registered);
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Makes addService() below use the group that reported the collision and not create a
            // second one.
            self->group = g;
            self->takeAlternativeName();
            // The entry under the taken name has to go before the new name is added to the same
            // group.
            avahi_entry_group_reset(g);
            self->addService(avahi_entry_group_get_client(g));
            break;
        default:
            break;
        }
    }

    void takeAlternativeName()
    {
        char* alternative = avahi_alternative_service_name(name.constData());
        if (alternative) {
            // The bytes are copied into `name` before Avahi's string is released with its own
            // avahi_free(). If no alternative came back, the old name stays.
            name = alternative;
            avahi_free(alternative);
        }
    }

    void addService(AvahiClient* c)
    {
        if (!wanted || !c)
            return;
        if (!group)
            group = avahi_entry_group_new(c, &Private::groupChanged, this);
        if (!group)
            return;
        // A group left over from an earlier publish still holds the old port and name; without the
        // reset the new entry would be added beside them.
        if (!avahi_entry_group_is_empty(group))
            avahi_entry_group_reset(group);
        if (name.isEmpty()) {
            const char* host = avahi_client_get_host_name(c);
            name = host ? QByteArray(host) : QByteArray("MirelTo");
        }
        // A local collision is reported at once; later ones through groupChanged.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int rc = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                         AvahiPublishFlags(0), name.constData(), type.constData(),
                                                         nullptr, nullptr, port, nullptr);
            if (rc == AVAHI_ERR_COLLISION) {
                takeAlternativeName();
                continue;
            }
            // Adding only fills the group; the daemon announces nothing until the commit, and
            // groupChanged() reports the outcome later.
            if (rc >= 0)
                avahi_entry_group_commit(group);
            return;
        }
    }
};

Bonjour::Bonjour(QString type) : d(std::make_unique<Private>())
{
    d->q = this;
    d->type = type.toUtf8();
    // Avahi gets the address of this table in startClient(), so the table must be complete before
    // then and must stay in place while a client exists.
    d->poll.userdata = d.get();
    d->poll.watch_new = &watchNew;
    d->poll.watch_update = &updateWatch;
    d->poll.watch_get_events = &watchEvents;
    d->poll.watch_free = &watchFree;
    d->poll.timeout_new = &timeoutNew;
    d->poll.timeout_update = &armTimeout;
    d->poll.timeout_free = &timeoutFree;
}

Bonjour::~Bonjour()
{
    // Freeing the client calls back into the poll table, so this has to come before Private is
    // destroyed.
    d->stopClient();
}

void Bonjour::publish(quint16 port, const QString& name)
{
    d->wanted = true;
    d->port = port;
    QString chosen = name;
    if (chosen.isEmpty())
        chosen = QSysInfo::machineHostName();
    // A DNS label holds at most 63 bytes; shorten by whole characters.
    while (chosen.toUtf8().size() > AVAHI_LABEL_MAX - 1)
        chosen.chop(chosen.size() >= 2 && chosen.at(chosen.size() - 1).isLowSurrogate() ? 2 : 1);
    d->name = chosen.toUtf8();
    d->registered.clear();
    if (!d->client) {
        d->startClient();
        return;
    }
    // In any other state nothing is done now: clientChanged() calls addService() with the new port
    // and name once the daemon runs.
    if (avahi_client_get_state(d->client) == AVAHI_CLIENT_S_RUNNING)
        d->addService(d->client);
}

void Bonjour::withdraw()
{
    // The client stays connected, so a later publish() can register at once.
    d->wanted = false;
    d->registered.clear();
    if (d->group)
        avahi_entry_group_reset(d->group);
}

QString Bonjour::registeredName() const
{
    return d->registered;
}

} // namespace mirelto
