/*
 * Builds the tour's content as plain data and records when the tour is finished. A call to pages()
 * picks the interface language and passes it to the overload, which asks the shared address
 * function once for the MCP endpoint and feeds the answer to claudeLine() and configLines() for
 * the last page. That address function is the only state kept here, so it has to be set before the
 * pages are built for the agent lines to name an endpoint. Leaving the tour goes through finish(),
 * which stores the done flag and then closes it.
 */
#include "guide/Tour.h"

#include "guide/GuideCenter.h"
#include "guide/Links.h"
#include "localisation/L10n.h"
#include "platform/Defaults.h"

namespace mirelto::Tour {

namespace {

// Hands out the one address function by reference, so that setMcpAddress() writes the same object
// pages() reads. As a local static it is constructed on the first call, whichever of the two comes
// first, and starts empty. Calling an empty std::function throws std::bad_function_call, so a
// reader has to test it first.
std::function<QString()>& mcpAddress()
{
    static std::function<QString()> address;
    return address;
}

} // namespace

// Replaces the earlier function; an empty one brings back the state with no address. Pages already
// built keep their text, because the address was copied into their strings. There is no lock, so
// set it and build pages on the same thread.
void setMcpAddress(std::function<QString()> address)
{
    mcpAddress() = std::move(address);
}

// Puts the URL between two fixed parts, each with its own space at the join, so the URL "U" gives
// "mirelto U --header". The URL is not quoted for the shell and must hold no spaces. The token is
// not a parameter: the user fills it in, and the page's text says where it is found.
QString claudeLine(const QString& url)
{
    return QStringLiteral("claude mcp add --transport http mirelto ") + url
           + QStringLiteral(" --header \"Authorization: Bearer <token>\"");
}

// Returns four strings, one for each line of the snippet, with the indentation inside the strings.
// Together they form one member to be placed inside "mcpServers", not a whole JSON document. The
// URL goes in unescaped, so it must hold no quote or backslash.
QStringList configLines(const QString& url)
{
    // The comma after the URL is part of the JSON, since "headers" follows it; a member added
    // after the headers would need another one there.
    return {QStringLiteral("\"mirelto\": {"), QStringLiteral("  \"url\": \"") + url + QStringLiteral("\","),
            QStringLiteral("  \"headers\": { \"Authorization\": \"Bearer <token>\" }"), QStringLiteral("}")};
}

// Reads the language once and passes it down, so the translated texts of one list agree. A list
// already built does not follow a later change of language; call this again.
std::vector<TourPage> pages()
{
    return pages(L10n::lang());
}

// Fills TourPage and TourPoint by position: a new or moved field in either struct shifts the
// values in every initialiser below. A point lists icon, title, text, code, keys and links, and a
// page ends with tool, docs and settings tab. Ids run from 0 to 5 and equal the page's index in
// the list, so a page put in the middle means renumbering the later ids and titles.
std::vector<TourPage> pages(const QString& lang)
{
    // Tested before the call because the function may be unset. It is asked once per build, so the
    // command line and the config lines on the last page show the same address; with no function,
    // the config line becomes "url": "" with nothing between the quotes.
    const QString url = mcpAddress() ? mcpAddress()() : QString();
    std::vector<TourPage> list;

    // The welcome page takes id 0 and has no number in its title, which makes the id of each later
    // page match the number shown in its title. Its three last fields are empty, so it offers no
    // tool, documentation or settings button.
    list.push_back({0, QStringLiteral("waiting"), L10n::tr(lang, "Welcome to MirelTo", "Добро пожаловать в MirelTo"),
                    L10n::tr(lang, "MirelTo shows what happens inside your app while it runs: logs, network, state, storage "
                             "and more. This short tour shows where things are.",
                             "MirelTo показывает, что происходит внутри приложения во время работы: логи, сеть, "
                             "состояние, хранилище и многое другое. Короткий тур покажет, где что находится."),
                    {
                        {QStringLiteral("questionmark.circle"), L10n::tr(lang, "Help in every tab", "Справка в каждой вкладке"),
                         L10n::tr(lang, "The `?` button in the header explains how the tab works and what to try.",
                                  "Кнопка `?` в заголовке объясняет, как устроена вкладка и что попробовать."),
                         {}, {QStringLiteral("Ctrl+/")}, {}},
                        {QStringLiteral("lightbulb"), L10n::tr(lang, "Tips when you pause", "Подсказки в паузах"),
                         L10n::tr(lang, "Stop for a moment while creating a rule, a test or a request, and MirelTo suggests "
                                  "the next step.",
                                  "Остановитесь на миг, создавая правило, тест или запрос, и MirelTo подскажет "
                                  "следующий шаг."),
                         {}, {}, {}},
                    },
                    std::nullopt, std::nullopt, std::nullopt});

    // Commands sit in the code list, one entry per line, and are the same in both languages. The
    // adb line makes port 9797 on the device lead to port 9797 on this computer; the first number
    // is the device's side. The platform links belong to their points, while
    // Links::gettingStarted() is the button of the whole page.
    list.push_back(
        {1, QStringLiteral("network"), L10n::tr(lang, "1. Connect your app", "1. Подключите приложение"),
         L10n::tr(lang, "Add the SDK and call connect in debug builds. The app finds this computer on the local network by "
                  "itself.",
                  "Добавьте SDK и вызовите connect в отладочных сборках. Приложение само найдёт этот компьютер в "
                  "локальной сети."),
         {
             {QStringLiteral("square.stack.3d.up"), QStringLiteral("React Native"),
              L10n::tr(lang, "Install the package and connect when the app starts.",
                       "Установите пакет и подключайтесь при запуске приложения."),
              {QStringLiteral("npm i mirelto-react-native"), QStringLiteral("mirelto.connect({ name: 'MyApp' });")},
              {},
              {{QStringLiteral("React Native"), Links::integration(QStringLiteral("react-native"))}}},
             {QStringLiteral("iphone"), QStringLiteral("iOS · Android · KMP"),
              L10n::tr(lang, "Native SDKs with the same features.", "Нативные SDK с теми же возможностями."),
              {QStringLiteral("Mirelto.connect(name: \"MyApp\")"), QStringLiteral("install(MireltoKtor.Plugin)")},
              {},
              {{QStringLiteral("iOS"), Links::integration(QStringLiteral("ios"))},
               {QStringLiteral("Android"), Links::integration(QStringLiteral("android"))},
               {QStringLiteral("KMP"), Links::integration(QStringLiteral("kmp"))}}},
             {QStringLiteral("cable.connector"), L10n::tr(lang, "Android emulator or USB", "Эмулятор Android или USB"),
              L10n::tr(lang, "Forward the port once per device.", "Пробросьте порт один раз для каждого устройства."),
              {QStringLiteral("adb reverse tcp:9797 tcp:9797")},
              {},
              {{L10n::tr(lang, "Connection guide", "Как подключить"), Links::connectionGuide()}}},
         },
         std::nullopt, Links::gettingStarted(), std::nullopt});

    // The picture is "logs" but the closing button opens the network tool: art and tool are
    // independent fields. The shortcuts are display text only and bind nothing, so a shortcut
    // changed elsewhere has to be changed here too.
    list.push_back(
        {2, QStringLiteral("logs"), L10n::tr(lang, "2. Watch what happens", "2. Смотрите, что происходит"),
         L10n::tr(lang, "**Logs**, **Network**, **Errors** and **Performance** fill up live. Pick a device in the sidebar to "
                  "focus on one app.",
                  "**Логи**, **Сеть**, **Ошибки** и **Производительность** заполняются вживую. Выберите устройство "
                  "на боковой панели, чтобы следить за одним приложением."),
         {
             {QStringLiteral("cursorarrow.click.2"), L10n::tr(lang, "Right-click a request", "Щёлкните запрос правой кнопкой"),
              L10n::tr(lang, "**Copy as cURL**, **Repeat**, **Create a rule** or **Open in API client**.",
                       "**Копировать как cURL**, **Повторить**, **Создать правило** или **Открыть в API-клиенте**."),
              {}, {}, {}},
             {QStringLiteral("trash"), L10n::tr(lang, "Clear before you reproduce", "Очистите перед воспроизведением"),
              L10n::tr(lang, "Start a bug from an empty list, so only the relevant lines stay.",
                       "Начинайте с пустого списка, чтобы остались только нужные строки."),
              {}, {QStringLiteral("Ctrl+K")}, {}},
             {QStringLiteral("pause.circle"), L10n::tr(lang, "Pause the feed", "Приостановите поток"),
              L10n::tr(lang, "Freeze the list while the app keeps running.",
                       "Заморозьте список, пока приложение продолжает работать."),
              {}, {QStringLiteral("Ctrl+Shift+P")}, {}},
             {QStringLiteral("square.and.arrow.down"), L10n::tr(lang, "Save the session", "Сохраните сессию"),
              L10n::tr(lang, "Open it later or send it to a teammate.", "Откройте её позже или отправьте коллеге."),
              {}, {QStringLiteral("Ctrl+Shift+S")}, {}},
         },
         Tool::network, std::nullopt, std::nullopt});

    // The JSON sample stands between backticks inside the text, so it is shown as a code span in
    // the sentence; it must read the same in both languages. The code list of each point stays
    // empty.
    list.push_back(
        {3, QStringLiteral("rules"), L10n::tr(lang, "3. Change how the app behaves", "3. Меняйте поведение приложения"),
         L10n::tr(lang, "Reproduce rare cases without the backend team: fake responses, slow network, errors, edited state "
                  "and storage.",
                  "Воспроизводите редкие случаи без команды бэкенда: поддельные ответы, медленная сеть, ошибки, "
                  "изменённые состояние и хранилище."),
         {
             {QStringLiteral("slider.horizontal.3"), L10n::tr(lang, "Rules", "Правила"),
              L10n::tr(lang, "**Mock**, **delay**, **fail** or **stop** any request by its URL.",
                       "**Подменяйте**, **задерживайте**, **роняйте** или **останавливайте** любой запрос по URL."),
              {}, {}, {}},
             {QStringLiteral("curlybraces"), L10n::tr(lang, "State", "Состояние"),
              L10n::tr(lang, "Dispatch a Redux action like `{\"type\": \"auth/logout\"}` or set Zustand keys.",
                       "Отправьте Redux-действие вроде `{\"type\": \"auth/logout\"}` или задайте ключи Zustand."),
              {}, {}, {}},
             {QStringLiteral("bolt"), L10n::tr(lang, "Commands, Push & links", "Команды, пуши и ссылки"),
              L10n::tr(lang, "Run app code, send a test push, open a deep link.",
                       "Запускайте код приложения, отправляйте тестовый пуш, открывайте диплинк."),
              {}, {}, {}},
         },
         Tool::rules, std::nullopt, std::nullopt});

    list.push_back(
        {4, QStringLiteral("commands"), L10n::tr(lang, "4. Automate", "4. Автоматизируйте"),
         L10n::tr(lang, "Turn what you check by hand into repeatable work.",
                  "Превратите ручные проверки в повторяемую работу."),
         {
             {QStringLiteral("checklist"), L10n::tr(lang, "Tests", "Тесты"),
              L10n::tr(lang, "**Record** a scenario, add checks, **Run** it again any time.",
                       "**Запишите** сценарий, добавьте проверки и **запускайте** его снова в любой момент."),
              {}, {}, {}},
             {QStringLiteral("paperplane"), L10n::tr(lang, "API client", "API-клиент"),
              L10n::tr(lang, "Collections, environments with `{{variables}}` and runs, like Postman.",
                       "Коллекции, окружения с `{{variables}}` и прогоны, как в Postman."),
              {}, {}, {}},
         },
         Tool::tests, std::nullopt, std::nullopt});

    // The one page that fills the settings tab, and it has a documentation button as well.
    // claudeLine() returns a single string and is wrapped in braces to make a list of one, while
    // configLines() already returns the list and is passed as it is.
    list.push_back(
        {5, QStringLiteral("plugins"), L10n::tr(lang, "5. Let AI agents help", "5. Подключите ИИ-агентов"),
         L10n::tr(lang, "MirelTo has a built-in **MCP server**. Turn it on in **Settings → AI agents**, and Claude Code, "
                  "Cursor or Codex can see what your app does and change how it behaves.",
                  "В MirelTo встроен **MCP-сервер**. Включите его в **Настройки → ИИ-агенты**, и Claude Code, Cursor "
                  "или Codex увидят, что делает ваше приложение, и смогут менять его поведение."),
         {
             {QStringLiteral("sparkles"), L10n::tr(lang, "What the agent can do", "Что умеет агент"),
              L10n::tr(lang, "Read logs, requests, errors, state, storage and navigation, add mocks and delays with "
                       "`create_rule`, reload the app or open a deep link with `run_command`.",
                       "Читать логи, запросы, ошибки, состояние, хранилище и навигацию, добавлять подмены и задержки "
                       "через `create_rule`, перезапускать приложение или открывать диплинк через `run_command`."),
              {}, {}, {}},
             {QStringLiteral("terminal"), QStringLiteral("Claude Code"),
              L10n::tr(lang, "Run once. The token is in **Settings → AI agents**.",
                       "Выполните один раз. Токен — в **Настройки → ИИ-агенты**."),
              {claudeLine(url)}, {}, {{QStringLiteral("Docs"), Links::aiAgents()}}},
             {QStringLiteral("cursorarrow.rays"), L10n::tr(lang, "Cursor, VS Code and others", "Cursor, VS Code и другие"),
              L10n::tr(lang, "Add the server to `mcpServers` in the agent config, or use the stdio bridge `Mirelto --mcp`.",
                       "Добавьте сервер в `mcpServers` в конфигурации агента или используйте stdio-мост "
                       "`Mirelto --mcp`."),
              configLines(url), {}, {}},
         },
         std::nullopt, Links::aiAgents(), QStringLiteral("mcp")});

    return list;
}

// Stores the flag before closing, so that whatever reacts to the closing already finds the tour
// done. Calling it twice leaves the same result. The key comes from doneKey in the header;
// renaming it would lose the flag stored under the old name, and the tour would count as not done
// again.
void finish(GuideCenter& guide, Defaults& defaults)
{
    defaults.setBool(QString::fromLatin1(doneKey), true);
    guide.setShowTour(false);
}

} // namespace mirelto::Tour
