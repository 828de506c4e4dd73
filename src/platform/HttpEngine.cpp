/*
 * Runs HTTP requests through a libcurl multi handle on one worker thread and reports back by
 * queued calls to the engine object. send() keeps the callbacks in an entry and queues a Transfer
 * for the worker, with the request id tying the two together. The worker loop takes commands,
 * drives curl and posts a result when a transfer ends. Streamed bodies pass through a buffer
 * shared under a mutex, and the transfer is paused while the reader lags. Entries are touched by
 * the engine's side alone and running transfers by the worker alone, so neither needs a lock.
 */
#include "platform/HttpEngine.h"

#include "localisation/L10n.h"
#include "platform/HttpHead.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

namespace mirelto {

namespace detail {
// A streamed body on its way from the worker to the main thread. The worker
// posts once when the buffer stops being empty; the main thread takes all of
// it in one go, so chunks are batched per event-loop turn.
struct HttpStream {
    std::mutex mutex;
    QByteArray pending;
    // Set with the first chunk put into an empty buffer and cleared when deliverData() empties it,
    // so a non-empty buffer always has a delivery on its way.
    bool posted = false;
    // The worker paused the transfer because the reader fell behind.
    bool paused = false;
};
} // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

// A stream whose reader is this far behind is paused until it catches up.
constexpr qsizetype pauseAt = 8 << 20;
// A capped body kept whole doubles its buffer up to this size; past it the
// buffer takes all the cap allows at once. Room not written yet costs no
// memory, while each doubling of a large body would copy it and leave the
// old copy with the allocator for a while.
constexpr qsizetype roomWholeAt = 4 << 20;
// Beyond this curl gives up with CURLE_TOO_MANY_REDIRECTS, which classify() turns into an error of
// its own.
constexpr long maxRedirects = 20;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr() also finds the terminating zero of the list, so a zero byte has to be ruled out
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool hasHeader(const HttpHeaders& headers, QStringView name)
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

// The worker's state of one request.
struct Transfer {
    quint64 id = 0;
    // curl keeps a bare pointer into the request's body, so the body must stay unchanged until the
    // easy handle is gone.
    HttpRequest request;
    QByteArray url;
    QByteArray userAgent;
    Clock::time_point started;
    std::shared_ptr<detail::HttpStream> stream;
    HttpEngine::Core* core = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;

    // The response being read; reset by every status line.
    HttpHead head;
    bool headPosted = false;
    QByteArray body;
    qint64 received = 0;
    bool tooLarge = false;

    // When request bytes left and the first response bytes came in, in the
    // current transaction: curl 7.88 has no request end, and its start of
    // transfer is the start of the upload for a request with a body.
    bool outThisHop = false;
    bool inThisHop = false;
    bool sawOut = false;
    bool sawIn = false;
    Clock::time_point firstOut;
    Clock::time_point lastOut;
    Clock::time_point firstIn;
    // curl's phase times add up over redirect hops; these are the sums at
    // the end of each redirect, so the last transaction can be told apart.
    struct Hop {
        curl_off_t lookup = 0, connect = 0, secure = 0, pretransfer = 0, starttransfer = 0;
        long connects = 0;
    };
    std::vector<Hop> hops;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    // curl holds raw pointers to this object for its callbacks, so it must stay at one address;
    // ownership moves by unique_ptr instead.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer()
    {
        // Before the members go: the easy handle uses the body, the URL and
        // the cookie jar's share.
        if (easy)
            curl_easy_cleanup(easy);
        // curl does not copy the header list, so it is freed after the handle that uses it. A null
        // list is accepted.
        curl_slist_free_all(headerList);
    }

    // Takes a snapshot of curl's counters, with times in microseconds. onHeader() stores one at
    // each followed redirect, and metricsOf() subtracts the last of them from the final one.
    Hop sums() const
    {
        Hop h;
        curl_easy_getinfo(easy, CURLINFO_NAMELOOKUP_TIME_T, &h.lookup);
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &h.connect);
        curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &h.secure);
        curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &h.pretransfer);
        curl_easy_getinfo(easy, CURLINFO_STARTTRANSFER_TIME_T, &h.starttransfer);
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &h.connects);
        return h;
    }
};

// Holds a curl share handle through which requests given the same jar exchange cookies. The link
// to the core is weak because a jar may outlive the engine; the destructor then frees the share
// itself.
class HttpCookieJar {
public:
    explicit HttpCookieJar(std::weak_ptr<HttpEngine::Core> core) : core_(std::move(core)) { }
    ~HttpCookieJar();
    HttpCookieJar(const HttpCookieJar&) = delete;
    HttpCookieJar& operator=(const HttpCookieJar&) = delete;

    // Worker only: made on first use.
    CURLSH* share()
    {
        // No lock callbacks are installed on the share, so transfers using it must all run on the
        // one worker thread.
        if (!share_) {
            share_ = curl_share_init();
            curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        }
        return share_;
    }

private:
    std::weak_ptr<HttpEngine::Core> core_;
    CURLSH* share_ = nullptr;
};

// Owns the worker thread and its curl multi handle. Calls from other threads become commands in a
// queue. `mutex_` guards the queue, `running_` and changes of `multi_`; the worker reads `multi_`
// without the lock because it alone changes it.
class HttpEngine::Core {
public:
    explicit Core(HttpEngine* engine) : engine_(engine) { }

    void start()
    {
        {
            // Set before the thread starts, so a request added right after start() is queued and
            // not refused.
            std::lock_guard lock(mutex_);
            running_ = true;
        }
        thread_ = QThread::create([this] { run(); });
        thread_->setObjectName(QStringLiteral("mirelto.http"));
        thread_->start();
    }

    // The flag is set before the wakeup, so the loop sees it as soon as its poll returns. Waiting
    // for the thread ensures the worker no longer uses the engine afterwards. Transfers still
    // running are dropped without a result.
    void stop()
    {
        stopping_ = true;
        wake();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }

    bool onWorker() const { return thread_ && QThread::currentThread() == thread_; }

    void add(std::unique_ptr<Transfer> transfer) { push(Command {Command::add, transfer->id, std::move(transfer)}); }
    void cancel(quint64 id) { push(Command {Command::cancel, id, nullptr}); }
    void resume(quint64 id) { push(Command {Command::resume, id, nullptr}); }
    // False when the worker has ended; the caller then frees the share itself.
    bool dropShare(CURLSH* share) { return push(Command {Command::dropShare, 0, nullptr, share}); }

    // Worker-side callbacks, public for the C callbacks below.
    void postHead(Transfer& t);
    void postData(quint64 id);
    // Raises the recorded maximum to `bytes`. A failed exchange reloads `most`, so the loop also
    // ends when the stored value has become large enough. It is atomic because another thread may
    // read it meanwhile.
    void noteBodyHeld(qint64 bytes)
    {
        qint64 most = mostBodyHeld_.load();
        while (bytes > most && !mostBodyHeld_.compare_exchange_weak(most, bytes)) {
        }
    }
    qint64 mostBodyHeld() const { return mostBodyHeld_.load(); }

private:
    // `transfer` is filled for add and `share` for dropShare; the other two kinds need just the
    // id.
    struct Command {
        enum Kind { add, cancel, resume, dropShare } kind;
        quint64 id = 0;
        std::unique_ptr<Transfer> transfer;
        CURLSH* share = nullptr;
    };

    // Returns false once the worker has closed its queue, and the command is then destroyed here.
    // The wakeup happens under the lock because run() takes `multi_` away under the same lock
    // before freeing it. While `multi_` is still null no wakeup is needed: the first pass of the
    // loop empties the queue anyway.
    bool push(Command command)
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return false;
        commands_.push_back(std::move(command));
        if (multi_)
            curl_multi_wakeup(multi_);
        return true;
    }

    void wake()
    {
        std::lock_guard lock(mutex_);
        if (multi_)
            curl_multi_wakeup(multi_);
    }

    void run();
    void begin(std::unique_ptr<Transfer> transfer);
    void finish(Transfer& t, CURLcode code);
    void post(HttpResult result, QString detail = {});
    std::optional<HttpMetrics> metricsOf(const Transfer& t, long redirects) const;

    HttpEngine* engine_;
    QThread* thread_ = nullptr;
    std::atomic<bool> stopping_ {false};
    std::atomic<qint64> mostBodyHeld_ {0};

    std::mutex mutex_;
    std::vector<Command> commands_;
    bool running_ = false;
    CURLM* multi_ = nullptr;

    // Worker only.
    std::unordered_map<quint64, std::unique_ptr<Transfer>> transfers_;
};

HttpCookieJar::~HttpCookieJar()
{
    if (!share_)
        return;
    // Off the worker, the cleanup is queued to the thread that uses the share. On the worker
    // itself, or when the core is gone or has stopped, the share is freed directly.
    if (const auto core = core_.lock(); core && !core->onWorker() && core->dropShare(share_))
        return;
    curl_share_cleanup(share_);
}

namespace {

// curl's callback for one header line. Returning anything but `length` makes curl abort, which is
// how an oversized head ends the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    switch (t->head.take(QByteArrayView(data, qsizetype(length)))) {
    case HttpHead::Line::tooLarge:
        return 0;
    case HttpHead::Line::status:
        t->outThisHop = false;
        break;
    case HttpHead::Line::end: {
        const int status = t->head.status();
        // A 1xx head is interim, so it neither marks a hop nor reaches the reader.
        if (status < 200)
            break;
        // Tells a redirect that curl goes on to follow from a final response. The first leaves a
        // timing snapshot and its head stays hidden; the second is posted at once when the body is
        // streamed. A 304 or a 3xx without Location leads nowhere and counts as final.
        const bool followed = t->request.followRedirects && status >= 300 && status < 400 && status != 304
            && t->head.has("location");
        if (followed)
            t->hops.push_back(t->sums());
        else if (t->stream)
            t->core->postHead(*t);
        break;
    }
    case HttpHead::Line::field:
    case HttpHead::Line::trailer:
        break;
    }
    return length;
}

// curl's callback for body bytes. A return other than `length` fails the transfer, except for the
// pause value: curl then keeps the chunk and offers it again after the resume. For that reason
// `received` grows at the very end, when the chunk has been taken.
size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (length == 0)
        return 0;
    if (t->stream && !t->headPosted)
        t->core->postHead(*t);
    // Checked before the chunk is stored: with a cap of 100 and 90 received, 10 more bytes pass
    // and 11 stop the transfer. A cap of 0 or less means no limit. curl will report a mere write
    // error, so the flag keeps the real reason for classify().
    if (t->request.maxBodyBytes > 0 && t->received + qint64(length) > t->request.maxBodyBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (t->stream) {
        bool post = false;
        {
            std::lock_guard lock(t->stream->mutex);
            // The size is tested before appending, so the buffer can pass the mark by part of one
            // chunk. Pausing needs no post of its own: the delivery already queued for this buffer
            // sees `paused` and asks for the resume.
            if (t->stream->pending.size() >= pauseAt) {
                t->stream->paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            t->stream->pending.append(data, qsizetype(length));
            post = !t->stream->posted;
            t->stream->posted = true;
        }
        if (post)
            t->core->postData(t->id);
    } else {
        // One copy of the body while it arrives, never larger than the cap.
        const qsizetype need = t->body.size() + qsizetype(length);
        // With a 64 MiB cap, a full 1 MiB buffer grows to 2 MiB, but a full 3 MiB one would double
        // to 6 MiB and goes straight to 64 MiB. The check above keeps `need` within the cap, so
        // the smaller of the two sizes is still enough.
        if (t->request.maxBodyBytes > 0 && need > t->body.capacity()) {
            const qsizetype cap = qsizetype(t->request.maxBodyBytes);
            const qsizetype doubled = std::max(need, 2 * t->body.capacity());
            t->body.reserve(doubled > roomWholeAt ? cap : std::min(doubled, cap));
        }
        t->body.append(data, qsizetype(length));
        t->core->noteBodyHeld(t->body.capacity());
    }
    t->received += qint64(length);
    return length;
}

// Uses curl's trace purely as a clock: it notes when request bytes leave and when the first
// response header arrives. The trace text itself is ignored.
int onDebug(CURL*, curl_infotype type, char*, size_t, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    if (type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT) {
        const Clock::time_point now = Clock::now();
        // Only request headers open a new hop. After an interim 100 response, whose status line
        // cleared the flag, the body bytes that follow move `lastOut` but leave `firstOut` alone.
        if (!t->outThisHop && type == CURLINFO_HEADER_OUT) {
            t->outThisHop = true;
            t->inThisHop = false;
            t->firstOut = now;
        }
        t->lastOut = now;
        t->sawOut = true;
    } else if (type == CURLINFO_HEADER_IN && !t->inThisHop) {
        t->inThisHop = true;
        t->sawIn = true;
        t->firstIn = Clock::now();
    }
    return 0;
}

// Maps curl's result to the engine's own errors. The two size flags come before the code, because
// a transfer stopped by a callback ends with a general write error that does not say why.
HttpError classify(const Transfer& t, CURLcode code)
{
    if (code == CURLE_OK)
        return HttpError::none;
    if (t.tooLarge)
        return HttpError::tooLarge;
    if (t.head.tooLarge())
        return HttpError::badResponse;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::hostNotFound;
    case CURLE_COULDNT_CONNECT:
        return HttpError::cannotConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
        return HttpError::certificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return HttpError::tls;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::tooManyRedirects;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Refused on a redirect, or an answer that is not HTTP at all
        // (curl takes it for HTTP/0.9, which it does not accept).
        if (t.head.status() >= 300 && t.head.status() < 400)
            return HttpError::redirectRefused;
        return t.url.startsWith("http://") || t.url.startsWith("https://") ? HttpError::badResponse
                                                                             : HttpError::unsupportedURL;
    case CURLE_URL_MALFORMAT:
        return HttpError::unsupportedURL;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_OUT_OF_MEMORY:
        return HttpError::badResponse;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return HttpError::connectionLost;
    case CURLE_BAD_CONTENT_ENCODING:
        return HttpError::decoding;
    case CURLE_FILESIZE_EXCEEDED:
        return HttpError::tooLarge;
    default:
        return HttpError::other;
    }
}

} // namespace

// The worker's loop: run queued commands, let curl do what it can without blocking, collect
// finished transfers, then sleep until there is something to do. After the loop it takes
// everything down in an order that keeps late calls from other threads harmless.
void HttpEngine::Core::run()
{
    // The library is initialised once per process, however many engines are created.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    {
        // Stored under the lock because push() and wake() read the pointer from other threads.
        std::lock_guard lock(mutex_);
        multi_ = curl_multi_init();
    }
    while (!stopping_) {
        std::vector<Command> commands;
        {
            std::lock_guard lock(mutex_);
            // The queue is taken whole, so the commands run without the lock and callers need not
            // wait for curl.
            commands.swap(commands_);
        }
        for (Command& c : commands) {
            switch (c.kind) {
            case Command::add:
                begin(std::move(c.transfer));
                break;
            case Command::cancel:
                // An id that is not found belongs to a transfer that has already ended, so no
                // second result is posted for it.
                if (const auto it = transfers_.find(c.id); it != transfers_.end()) {
                    // The handle has to leave the multi handle before erasing the Transfer cleans
                    // it up.
                    curl_multi_remove_handle(multi_, it->second->easy);
                    HttpResult r;
                    r.id = c.id;
                    r.error = HttpError::cancelled;
                    r.url = it->second->request.url;
                    r.ms = ms(Clock::now() - it->second->started);
                    transfers_.erase(it);
                    post(std::move(r));
                }
                break;
            case Command::resume:
                if (const auto it = transfers_.find(c.id); it != transfers_.end()) {
                    {
                        // `paused` is cleared first because curl_easy_pause() may call onWrite()
                        // at once, and that may set it again. The lock must be released by then,
                        // as onWrite() takes the same mutex.
                        std::lock_guard lock(it->second->stream->mutex);
                        it->second->stream->paused = false;
                    }
                    curl_easy_pause(it->second->easy, CURLPAUSE_CONT);
                }
                break;
            case Command::dropShare:
                curl_share_cleanup(c.share);
                break;
            }
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            // The code and the id are copied out first: finish() removes the easy handle, after
            // which `message` is no longer valid, and erasing destroys the Transfer.
            const CURLcode code = message->data.result;
            const quint64 id = t->id;
            finish(*t, code);
            transfers_.erase(id);
        }
        if (stopping_)
            break;
        // Sleeps for at most a second. A wakeup sent just before the call makes it return
        // immediately, so a command queued in between does not wait.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, t] : transfers_)
        curl_multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    std::vector<Command> leftover;
    {
        // Closing the queue and emptying it under one lock leaves no gap: a later push() is
        // refused, and a share queued before is freed below.
        std::lock_guard lock(mutex_);
        running_ = false;
        leftover.swap(commands_);
    }
    for (Command& c : leftover)
        if (c.kind == Command::dropShare)
            curl_share_cleanup(c.share);
    leftover.clear();
    CURLM* multi = nullptr;
    {
        // The pointer is cleared under the lock before the handle is freed, so a late wake() finds
        // null.
        std::lock_guard lock(mutex_);
        std::swap(multi, multi_);
    }
    curl_multi_cleanup(multi);
}

// Configures an easy handle from the request and hands it to the multi handle. `t` stays valid
// when `owned` moves into the map, because the object itself does not move. If no handle can be
// made, an error result is posted and the Transfer ends here.
void HttpEngine::Core::begin(std::unique_ptr<Transfer> owned)
{
    Transfer& t = *owned;
    const HttpRequest& r = t.request;
    CURL* e = t.easy = curl_easy_init();
    if (!e) {
        HttpResult result;
        result.id = t.id;
        result.error = HttpError::other;
        result.url = r.url;
        post(std::move(result), QStringLiteral("out of memory"));
        return;
    }
    // run() gets the Transfer back through this pointer when curl reports the handle as done.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, maxRedirects);
    // Without this curl may use signals for timeouts, which affect the whole process and do not
    // suit a worker thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The target goes out as written: no squashing of "/../".
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);

    const QByteArray& method = r.method;
    const auto setBody = [&] {
        const QByteArray& body = *r.body;
        // curl does not copy the body. The explicit size lets it contain zero bytes, where curl
        // would otherwise measure it as a C string.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.constData());
    };
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method == "POST") {
        // A POST without a body gets an empty one, since curl would otherwise ask its read
        // callback for data. `r` refers to the same request, so the checks below see this body
        // too.
        if (!t.request.body)
            t.request.body = QByteArray();
        setBody();
    } else if (method == "GET" && !r.body) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        // This option changes just the method word. A GET with a body also comes here, because
        // setting the body alone would turn it into a POST.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.constData());
        if (r.body)
            setBody();
    }

    for (const auto& [name, value] : r.headers) {
        // "Name:" would delete the field; "Name;" sends it empty.
        const QByteArray line = value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8();
        t.headerList = curl_slist_append(t.headerList, line.constData());
    }
    // A name with a bare colon removes a field curl would add by itself, here the wait for a 100
    // response and, below, a form content type. A field given by the caller is left alone.
    if (!hasHeader(r.headers, u"Expect"))
        t.headerList = curl_slist_append(t.headerList, "Expect:");
    if (r.body && !hasHeader(r.headers, u"Content-Type"))
        t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    if (!hasHeader(r.headers, u"User-Agent"))
        t.headerList = curl_slist_append(t.headerList, ("User-Agent: " + t.userAgent).constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);

    // The timeout in seconds bounds connecting and, after that, silence: less than one byte per
    // second for that long. A value of 2.5 gives 2500 ms for the connection and 3 s of silence, as
    // curl takes whole seconds there. The total timeout below bounds the transfer as a whole.
    if (r.timeout > 0) {
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(std::llround(r.timeout * 1000)));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(std::ceil(r.timeout))));
    }
    if (r.totalTimeout > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(std::llround(r.totalTimeout * 1000)));
    // The first option avoids an existing connection and the second keeps the new one from being
    // used again.
    if (!r.reuseConnection) {
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, r.verifyTls ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, r.verifyTls ? 2L : 0L);
    if (r.cookies) {
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(e, CURLOPT_SHARE, r.cookies->share());
    }

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, &t);
    // curl calls the debug callback in verbose mode alone; without it metricsOf() would have no
    // request end.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);

    // No callback runs before the next curl_multi_perform(), by which time the map owns the
    // Transfer.
    curl_multi_add_handle(multi_, e);
    transfers_[t.id] = std::move(owned);
}

// Works out the phases of the last transaction in milliseconds. With pretransfer at 250000 µs now
// and 100000 µs at the last redirect, the phase is 150 ms. The result is empty when neither
// lookup, connect nor pretransfer made progress.
std::optional<HttpMetrics> HttpEngine::Core::metricsOf(const Transfer& t, long redirects) const
{
    const Transfer::Hop now = t.sums();
    curl_off_t total = 0, redirectTime = 0;
    curl_easy_getinfo(t.easy, CURLINFO_TOTAL_TIME_T, &total);
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_TIME_T, &redirectTime);
    Transfer::Hop before;
    // Snapshot n - 1 was taken at the end of redirect n. If fewer were recorded than curl counts,
    // `before` stays zero.
    if (redirects > 0 && size_t(redirects) <= t.hops.size())
        before = t.hops[size_t(redirects) - 1];
    const auto phase = [](curl_off_t sum, curl_off_t earlier) -> std::optional<double> {
        const curl_off_t d = sum - earlier;
        return d > 0 ? std::optional<double>(double(d) / 1000.0) : std::nullopt;
    };
    const auto lookup = phase(now.lookup, before.lookup);
    const auto connect = phase(now.connect, before.connect);
    const auto secure = phase(now.secure, before.secure);
    const auto pretransfer = phase(now.pretransfer, before.pretransfer);
    const auto starttransfer = phase(now.starttransfer, before.starttransfer);
    if (!lookup && !connect && !pretransfer)
        return std::nullopt;

    HttpMetrics m;
    m.redirects = int(redirects);
    // No new connection since the last redirect means the transaction reused one, and the
    // connection phases stay empty.
    m.reusedConnection = now.connects - before.connects == 0;
    if (!m.reusedConnection) {
        if (lookup) {
            m.domainLookupStart = 0.0;
            m.domainLookupEnd = lookup;
        }
        if (connect) {
            m.connectStart = lookup.value_or(0.0);
            // The connection counts as made when the TLS handshake ends, if there was one; the
            // handshake has its own start and end below.
            m.connectEnd = secure ? secure : connect;
        }
        if (secure) {
            m.secureConnectionStart = connect;
            m.secureConnectionEnd = secure;
        }
    }
    m.requestStart = pretransfer;
    if (pretransfer && t.sawOut) {
        // Our own clock, anchored where curl's and ours meet: the first
        // request byte goes out right after pretransfer.
        const auto at = [&](Clock::time_point p) { return *pretransfer + ms(p - t.firstOut); };
        // With pretransfer at 150 ms and the last byte sent 20 ms after the first, the request
        // ends at 170 ms.
        m.requestEnd = at(t.lastOut);
        // An arrival time older than the request belongs to an earlier hop; curl's own start of
        // transfer is used below instead.
        if (t.sawIn && t.firstIn >= t.firstOut)
            m.responseStart = at(t.firstIn);
    }
    if (!m.responseStart)
        m.responseStart = starttransfer;
    // The total includes earlier hops, so their time is taken off. The maximum keeps the end from
    // falling before the start, as the two values may come from different clocks.
    if (m.responseStart)
        m.responseEnd = std::max(*m.responseStart, double(total - redirectTime) / 1000.0);
    return m;
}

// Gathers the result while the easy handle still exists, since status, URL, timings and error text
// are read from it. It then detaches the handle and posts; run() destroys the Transfer afterwards.
void HttpEngine::Core::finish(Transfer& t, CURLcode code)
{
    HttpResult r;
    r.id = t.id;
    long response = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response);
    long redirects = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_COUNT, &redirects);
    r.status = int(response);
    r.url = t.request.url;
    // Without a redirect the result keeps the URL exactly as the caller wrote it.
    if (redirects > 0) {
        char* effective = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
        if (effective)
            r.url = QString::fromUtf8(effective);
    }
    if (r.status > 0)
        r.headers = t.head.text();
    r.body = std::move(t.body);
    // The room taken whole is given back (in place) before the body is kept.
    if (r.body.capacity() - r.body.size() > roomWholeAt)
        r.body.squeeze();
    r.error = classify(t, code);
    r.metrics = metricsOf(t, redirects);
    r.ms = ms(Clock::now() - t.started);
    QString detail;
    // curl's error buffer holds the more specific message and may be empty; the general text for
    // the code stands in then.
    if (r.error == HttpError::other)
        detail = QString::fromUtf8(t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code));
    // A partial body is not handed out, while status, headers and timings stay available with the
    // error.
    if (r.error != HttpError::none)
        r.body.clear();
    curl_multi_remove_handle(multi_, t.easy);
    post(std::move(r), detail);
}

// Posts the head of a streamed response once, whether the end of the head or the first body bytes
// ask for it. The fields are copied because finish() needs them again.
void HttpEngine::Core::postHead(Transfer& t)
{
    if (t.headPosted)
        return;
    t.headPosted = true;
    HttpResult head;
    head.id = t.id;
    head.status = t.head.status();
    head.url = t.request.url;
    if (!t.hops.empty()) {
        char* effective = nullptr;
        curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
        if (effective)
            head.url = QString::fromUtf8(effective);
    }
    head.headers = t.head.text();
    HttpEngine* engine = engine_;
    // The engine is the receiver of the queued call, so Qt drops calls still waiting when it is
    // destroyed. Calls posted by the worker arrive in order: head, data, then the result.
    QMetaObject::invokeMethod(
        engine, [engine, head = std::move(head)]() mutable { engine->deliverHead(std::move(head)); },
        Qt::QueuedConnection);
}

void HttpEngine::Core::postData(quint64 id)
{
    HttpEngine* engine = engine_;
    QMetaObject::invokeMethod(engine, [engine, id] { engine->deliverData(id); }, Qt::QueuedConnection);
}

void HttpEngine::Core::post(HttpResult result, QString detail)
{
    HttpEngine* engine = engine_;
    QMetaObject::invokeMethod(
        engine,
        [engine, result = std::move(result), detail = std::move(detail)]() mutable {
            engine->deliverDone(std::move(result), detail);
        },
        Qt::QueuedConnection);
}

HttpEngine::HttpEngine(QObject* parent) : QObject(parent), core_(std::make_shared<Core>(this))
{
    core_->start();
}

HttpEngine::~HttpEngine()
{
    // The worker is joined first, as it uses the engine until it ends. Requests still open get no
    // finished callback.
    core_->stop();
    // The watches are cut before the members go, so a context destroyed along with them cannot
    // call cancel() any more.
    for (auto& [id, entry] : entries_)
        QObject::disconnect(entry.watch);
}

HttpEngine& HttpEngine::shared()
{
    // The engine is a child of the application object and goes with it. The QPointer then reads
    // null, and the next call makes a new engine.
    static QPointer<HttpEngine> engine;
    if (!engine)
        engine = new HttpEngine(QCoreApplication::instance());
    return *engine;
}

quint64 HttpEngine::send(HttpRequest request, QObject* context, std::function<void(const HttpResult&)> finished)
{
    HttpHandlers handlers;
    handlers.finished = std::move(finished);
    return send(std::move(request), context, std::move(handlers));
}

Callback<HttpResult> HttpEngine::request(HttpRequest request)
{
    // The request goes out when this function is invoked. It holds a plain `this`, so the engine
    // must still exist then.
    return Callback<HttpResult>([this, request = std::move(request)](QObject* context, auto deliver) {
        send(request, context, [deliver = std::move(deliver)](const HttpResult& result) { deliver(result); });
    });
}

// Splits a request in two: the entry with the callbacks stays here, the Transfer goes to the
// worker. The entry is stored before the checks, so a refused request ends through deliverDone()
// like any other.
quint64 HttpEngine::send(HttpRequest request, QObject* context, HttpHandlers handlers)
{
    const quint64 id = ++nextId_;
    Entry entry;
    entry.context = context;
    entry.hasContext = context != nullptr;
    entry.maxBodyBytes = request.maxBodyBytes;
    // The presence of a data handler selects streaming; without one, onWrite() collects the body
    // for the final result.
    if (handlers.data)
        entry.stream = std::make_shared<detail::HttpStream>();
    entry.handlers = std::move(handlers);
    // When the context is destroyed its request is cancelled, so the worker does not go on loading
    // for nobody.
    if (context)
        entry.watch = connect(context, &QObject::destroyed, this, [this, id] { cancel(id); });
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->started = Clock::now();
    t->stream = entry.stream;
    t->core = core_.get();
    t->url = request.url.toUtf8();
    t->userAgent = userAgent();
    entries_.emplace(id, std::move(entry));

    // Refused here rather than handed to libcurl, which would write a line
    // break in a field verbatim and so let a value add header lines.
    QString invalid;
    if (!isToken(request.method)) {
        const QString m = QString::fromUtf8(request.method);
        invalid = L10n::tr(L10nText::of("Invalid method: {1}", m), L10nText::of("Недопустимый метод: {1}", m));
    }
    for (const auto& [name, value] : request.headers) {
        // The first problem found is the one reported.
        if (invalid.isEmpty() && (!isToken(name.toUtf8()) || !isFieldValue(value)))
            invalid = L10n::tr(L10nText::of("Invalid header: {1}", name),
                               L10nText::of("Недопустимый заголовок: {1}", name));
    }
    if (!invalid.isEmpty()) {
        HttpResult r;
        r.id = id;
        r.error = HttpError::invalidRequest;
        r.errorText = invalid;
        r.url = request.url;
        // Queued, so the callback cannot run before send() has returned the id. The Transfer is
        // dropped without reaching the worker.
        QMetaObject::invokeMethod(
            this, [this, r = std::move(r)]() mutable { deliverDone(std::move(r), {}); }, Qt::QueuedConnection);
        return id;
    }
    t->request = std::move(request);
    core_->add(std::move(t));
    return id;
}

qint64 HttpEngine::mostBodyBytesHeld() const
{
    return core_->mostBodyHeld();
}

// Only asks the worker to stop. The entry stays until a result arrives: a cancelled one, or the
// real one if the transfer ended first.
void HttpEngine::cancel(quint64 id)
{
    if (entries_.count(id))
        core_->cancel(id);
}

std::shared_ptr<HttpCookieJar> HttpEngine::makeCookieJar() { return std::make_shared<HttpCookieJar>(core_); }

void HttpEngine::deliverHead(HttpResult head)
{
    const auto it = entries_.find(head.id);
    if (it == entries_.end() || it->second.headDelivered)
        return;
    it->second.headDelivered = true;
    if (!it->second.alive() || !it->second.handlers.response)
        return;
    // The handler is copied because the callback may lead to the entry being erased, for instance
    // through a nested event loop.
    const auto handler = it->second.handlers.response;
    handler(head);
}

void HttpEngine::deliverData(quint64 id)
{
    const auto it = entries_.find(id);
    if (it == entries_.end() || !it->second.stream)
        return;
    QByteArray chunk;
    bool paused = false;
    {
        std::lock_guard lock(it->second.stream->mutex);
        chunk.swap(it->second.stream->pending);
        // Cleared under the same lock that empties the buffer, so the next chunk posts a new
        // delivery.
        it->second.stream->posted = false;
        paused = it->second.stream->paused;
    }
    // Asked for even if the chunk has no taker, so the transfer does not stay paused.
    if (paused)
        core_->resume(id);
    if (chunk.isEmpty() || !it->second.alive())
        return;
    const auto handler = it->second.handlers.data;
    handler(chunk);
}

void HttpEngine::deliverDone(HttpResult result, const QString& detail)
{
    const auto it = entries_.find(result.id);
    if (it == entries_.end())
        return;
    // The entry is taken out before any callback runs, so callbacks may send or cancel freely and
    // a second result for this id finds nothing.
    Entry entry = std::move(it->second);
    entries_.erase(it);
    QObject::disconnect(entry.watch);
    if (!entry.alive())
        return;
    if (entry.stream) {
        // A streamed transfer can end with a status but no head posted, for example when the
        // redirect limit stops it. The reader then gets the head here, without the body, error and
        // metrics of the final result.
        if (!entry.headDelivered && result.status > 0 && entry.handlers.response) {
            HttpResult head = result;
            head.body.clear();
            head.error = HttpError::none;
            head.metrics.reset();
            entry.handlers.response(head);
        }
        QByteArray rest;
        {
            // Bytes still in the buffer go out before the finished callback, so the reader has
            // them all by then.
            std::lock_guard lock(entry.stream->mutex);
            rest.swap(entry.stream->pending);
        }
        if (!rest.isEmpty() && entry.handlers.data)
            entry.handlers.data(rest);
    }
    // A text already set, as for a refused request, is kept.
    if (result.errorText.isEmpty())
        result.errorText = errorText(result.error, entry.maxBodyBytes, detail);
    if (entry.handlers.finished)
        entry.handlers.finished(result);
}

bool HttpEngine::isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// CR and LF would end the header line, and a zero would cut short the C string handed to curl.
// Other characters pass and are sent as UTF-8.
bool HttpEngine::isFieldValue(QStringView text)
{
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return false;
    return true;
}

QByteArray HttpEngine::userAgent()
{
    const QString version = QCoreApplication::applicationVersion();
    return "MirelTo/" + (version.isEmpty() ? QByteArray("0.4") : version.toUtf8());
}

bool HttpEngine::asynchronousNameLookup()
{
    // Asks the libcurl in use at run time. With blocking lookups, one slow name would hold up
    // every transfer on the single worker thread.
    return (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_ASYNCHDNS) != 0;
}

QString HttpEngine::errorText(HttpError error, qint64 maxBodyBytes, const QString& detail)
{
    switch (error) {
    case HttpError::none:
        return {};
    case HttpError::cancelled:
        return L10n::tr("Cancelled", "Отменено");
    case HttpError::invalidRequest:
        return L10n::tr("The request is not valid.", "Запрос некорректен.");
    case HttpError::unsupportedURL:
        return L10n::tr("This address is not a valid http or https URL.",
                        "Этот адрес не является корректным URL http или https.");
    case HttpError::timedOut:
        return L10n::tr("The request timed out.", "Время ожидания запроса истекло.");
    case HttpError::hostNotFound:
        return L10n::tr("A server with this host name could not be found.", "Сервер с таким именем не найден.");
    case HttpError::cannotConnect:
        return L10n::tr("Could not connect to the server.", "Не удалось подключиться к серверу.");
    case HttpError::certificateUntrusted:
        return L10n::tr("TLS error: the server's certificate is not trusted.",
                        "Ошибка TLS: сертификат сервера не является доверенным.");
    case HttpError::tls:
        return L10n::tr("TLS error: a secure connection to the server could not be made.",
                        "Ошибка TLS: не удалось установить защищённое соединение с сервером.");
    case HttpError::tooManyRedirects:
        return L10n::tr("Too many redirects.", "Слишком много перенаправлений.");
    case HttpError::redirectRefused:
        return L10n::tr("The server redirected to an address that is not http or https.",
                        "Сервер перенаправил на адрес, который не является http или https.");
    case HttpError::tooLarge: {
        // Computed in floating point, so a cap of 1572864 bytes gives 1.5 and not 1.
        const double mb = double(maxBodyBytes) / double(1 << 20);
        return L10n::tr(L10nText::of("The response is larger than {1} MB.", mb),
                        L10nText::of("Ответ больше {1} МБ.", mb));
    }
    case HttpError::badResponse:
        return L10n::tr("The server sent a response that is not valid HTTP.",
                        "Сервер прислал ответ, который не является корректным HTTP.");
    case HttpError::connectionLost:
        return L10n::tr("The network connection was lost.", "Сетевое соединение прервано.");
    case HttpError::decoding:
        return L10n::tr("The response body could not be decoded.", "Не удалось декодировать тело ответа.");
    case HttpError::other:
        if (!detail.isEmpty())
            return L10n::tr(L10nText::of("The request failed: {1}", detail),
                            L10nText::of("Запрос не выполнен: {1}", detail));
        return L10n::tr("The request failed.", "Запрос не выполнен.");
    }
    // Reached just for a value outside the enumerators. The switch has no default, so a compiler
    // can warn about a missing case.
    return {};
}

} // namespace mirelto
