// Stands in front of libcurl's own functions in this test executable and
// counts the calls that come from the main thread, then forwards each to
// libcurl. The engine's code is linked into the executable, so its calls land
// here first.

#include "platform/CurlThreadProbe.h"

#include <QCoreApplication>
#include <QThread>

#include <curl/curl.h>

#include <atomic>

#include <dlfcn.h>

namespace {

// Atomic because the forwarded calls can come from several threads at once.
std::atomic<int> onMain {0};

// Calls made before the application object exists are not counted, as there is no main thread to
// compare with yet.
void note()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        ++onMain;
}

template <typename F>
F real(const char* name)
{
    // RTLD_NEXT skips this executable's own definition and finds the next one, which is libcurl's.
    // A plain lookup could return the wrapper itself, which would then call itself without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

namespace mirelto::test {
int curlCallsOnMainThread() { return onMain.load(); }
} // namespace mirelto::test

// Defines a function with libcurl's own name and C linkage, so that callers bind to it. The real
// address is looked up on the first call and kept in a static, whose initialisation is
// thread-safe. The params and args come in their own parentheses, so their commas do not split the
// macro's arguments.
#define MIRELTO_FORWARD(ret, name, params, args)                                                                      \
    extern "C" ret name params                                                                                         \
    {                                                                                                                  \
        static const auto next = real<ret(*) params>(#name);                                                           \
        note();                                                                                                        \
        return next args;                                                                                              \
    }

// Only the functions listed here are counted; calls to others go straight to libcurl.
MIRELTO_FORWARD(CURL*, curl_easy_init, (void), ())
MIRELTO_FORWARD(void, curl_easy_cleanup, (CURL * e), (e))
MIRELTO_FORWARD(CURLcode, curl_easy_pause, (CURL * e, int mask), (e, mask))
MIRELTO_FORWARD(CURLM*, curl_multi_init, (void), ())
MIRELTO_FORWARD(CURLMcode, curl_multi_cleanup, (CURLM * m), (m))
MIRELTO_FORWARD(CURLMcode, curl_multi_add_handle, (CURLM * m, CURL* e), (m, e))
MIRELTO_FORWARD(CURLMcode, curl_multi_remove_handle, (CURLM * m, CURL* e), (m, e))
MIRELTO_FORWARD(CURLMcode, curl_multi_perform, (CURLM * m, int* running), (m, running))
MIRELTO_FORWARD(CURLMcode, curl_multi_poll, (CURLM * m, struct curl_waitfd* fds, unsigned int n, int ms, int* ret),
                (m, fds, n, ms, ret))
MIRELTO_FORWARD(CURLMsg*, curl_multi_info_read, (CURLM * m, int* left), (m, left))
MIRELTO_FORWARD(CURLSH*, curl_share_init, (void), ())
MIRELTO_FORWARD(CURLSHcode, curl_share_cleanup, (CURLSH * s), (s))
