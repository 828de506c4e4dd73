/*
 * Holds the built-in help for the app's tools as literal text in English and Russian. guide fills
 * a summary, ordered steps, tips and a documentation address for one tool; idleHints gives short
 * hints, each with a fixed id, for the tools that have them. Both build their result anew on each
 * call and keep nothing, so L10n and the docs setting are asked again every time, and a caller
 * that holds on to a result holds the old text. Some advice appears in both functions, so an edit
 * to the wording can have more than one place to reach.
 */
#include "guide/ToolGuides.h"

#include "guide/Links.h"
#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"

#include <QUrl>

namespace mirelto::ToolGuides {

namespace {

// Takes the pair in the order English, Russian. Both are plain const char*, so the compiler cannot
// notice a swapped pair.
QString tr(const char* en, const char* ru)
{
    return L10n::tr(L10nText(en), L10nText(ru));
}

} // namespace

// Chooses the page path that guide resolves against Links::docs(). Each path must begin with a
// slash: resolving then replaces the whole path of the base and keeps its scheme and host. Without
// the slash, features resolved against a base path of /docs would become /features, because the
// last segment of the base is dropped.
QString docsPath(Tool tool)
{
    switch (tool) {
    // Vitals are measured on a web page, so this tool points at the web integration page instead
    // of the features page.
    case Tool::vitals:
        return QStringLiteral("/docs/integrations/web");
    case Tool::tests:
        return QStringLiteral("/docs/testing");
    // Tools without a path of their own share the features page. A Tool value added later also
    // lands here, with no compiler warning to point it out.
    default:
        return QStringLiteral("/docs/features");
    }
}

// Builds the whole guide for one tool. The docs address is set before the switch, so the cases
// fill only summary, steps and tips. For Tool::tests, a docs setting with the path /docs and one
// with the path /help/start both give /docs/testing, since the setting contributes its scheme and
// host but not its path. The pages built in Links differ: they append to the setting's path.
ToolGuide guide(Tool tool)
{
    ToolGuide g;
    // The path is taken from the documentation site's root, whatever page
    // the docs address itself names.
    g.docs = QUrl(Links::docs()).resolved(QUrl(docsPath(tool))).toString();
    // This switch has no default. A Tool value without a case would come back with docs alone
    // filled in, and a compiler that warns about unhandled enumerators can point at it; the other
    // two switches have a default and stay silent. Each case must end in break, or the next tool's
    // texts would overwrite its own.
    switch (tool) {
    case Tool::overview:
        g.summary = tr("A one-screen summary of the connected app: traffic, errors, slow requests and activity.",
                       "Сводка по подключенному приложению на одном экране: трафик, ошибки, медленные запросы и активность.");
        // The order inside the braces is the order of the list, so connecting the app stays ahead
        // of picking a device. Tab names are typed into the text, not looked up, so renaming a tab
        // means editing them here in both languages.
        g.steps = {tr("Connect an app, use it for a minute, then come back here.",
                      "Подключите приложение, поработайте с ним минуту и вернитесь сюда."),
                   tr("Pick a device in the sidebar to see only its numbers, or none to see everything.",
                      "Выберите устройство на боковой панели, чтобы видеть только его цифры, или ни одного, чтобы видеть все."),
                   tr("Open the tab that looks suspicious: Errors, Network or Performance.",
                      "Откройте вкладку, которая выглядит подозрительно: «Ошибки», «Сеть» или «Производительность».")};
        g.tips = {tr("Start here after a bug report: a jump in errors or one slow endpoint usually points to the cause.",
                     "Начинайте отсюда после сообщения об ошибке: всплеск ошибок или один медленный эндпоинт обычно указывает на причину.")};
        break;
    case Tool::logs:
        g.summary = tr("Everything the app writes with `console.log`, warn and error, plus native logs if you turn them on.",
                       "Все, что приложение пишет через `console.log`, warn и error, а также нативные логи, если их включить.");
        g.steps = {tr("Type in the filter to search by text.", "Введите текст в фильтр, чтобы искать по нему."),
                   tr("Use the level buttons to hide noise and keep only warnings and errors.",
                      "Кнопками уровней скройте шум и оставьте только предупреждения и ошибки."),
                   tr("Click a line to see the full message and objects.",
                      "Нажмите на строку, чтобы увидеть сообщение и объекты целиком.")};
        // The shortcuts are spelled out as plain text. Nothing here ties them to the key bindings,
        // so a changed binding leaves the tips wrong until both language versions are edited. The
        // object advice rests on how JavaScript logs: console.log('user', user) passes the object
        // itself, whereas joining a plain object to a string leaves only [object Object].
        g.tips = {tr("Log objects, not strings: `console.log('user', user)` shows a tree you can expand here.",
                     "Логируйте объекты, а не строки: `console.log('user', user)` покажет здесь дерево, которое можно раскрыть."),
                  tr("`Ctrl+K` clears logs and network before you reproduce a bug, so only the relevant lines stay.",
                     "`Ctrl+K` очищает логи и сеть перед воспроизведением бага, чтобы остались только нужные строки."),
                  tr("Pause (`Ctrl+Shift+P`) freezes the list while the app keeps running.",
                     "Пауза (`Ctrl+Shift+P`) замораживает список, а приложение продолжает работать.")};
        break;
    case Tool::network:
        g.summary = tr("Every HTTP request of the app with headers, bodies, timing and status.",
                       "Все HTTP-запросы приложения с заголовками, телами, временем и статусом.");
        // The menu labels between double asterisks are translated as well, so the Russian text has
        // to carry the labels of the Russian menu, not the English ones.
        g.steps = {tr("Click a request to see its request and response.",
                      "Нажмите на запрос, чтобы увидеть запрос и ответ."),
                   tr("Filter by URL, method or status to find the one you need.",
                      "Фильтруйте по URL, методу или статусу, чтобы найти нужный."),
                   tr("Right-click a request for actions: **Copy as cURL**, **Repeat**, **Create a rule**, **Open in API client**.",
                      "Правый клик по запросу открывает действия: **Копировать как cURL**, **Повторить**, **Создать правило**, **Открыть в API-клиенте**.")};
        // The first tip gives the same advice as the rules.fromNetwork hint in idleHints, so
        // change both together. HAR is an archive format that browser network panels can import,
        // which is why the export helps someone who does not have this tool.
        g.tips = {tr("To fake a backend answer, right-click the request and make a rule from it: the URL is filled in for you.",
                     "Чтобы подменить ответ бэкенда, сделайте правило правым кликом по запросу: URL подставится сам."),
                  tr("Export to HAR (`Ctrl+Shift+E`) and attach it to a bug report, a backend developer can open it in any browser.",
                     "Экспортируйте в HAR (`Ctrl+Shift+E`) и приложите к баг-репорту: бэкенд-разработчик откроет его в любом браузере."),
                  tr("Save the whole session (`Ctrl+Shift+S`) to look at it later or send it to a teammate.",
                     "Сохраните всю сессию (`Ctrl+Shift+S`), чтобы посмотреть позже или отправить коллеге.")};
        break;
    case Tool::api:
        g.summary = tr("A Postman-like client to send requests by hand. It works without a connected app.",
                       "Клиент в духе Postman, чтобы отправлять запросы вручную. Работает без подключенного приложения.");
        // The double braces are literal text that shows the variable syntax. These strings are not
        // format templates here, so the braces need no escaping and nothing in this code fills
        // them in.
        g.steps = {tr("Create a collection and add a request: method, URL, params, headers, body.",
                      "Создайте коллекцию и добавьте запрос: метод, URL, параметры, заголовки, тело."),
                   tr("Put repeating values into an environment and use them as `{{baseUrl}}` or `{{token}}`.",
                      "Вынесите повторяющиеся значения в окружение и пишите их как `{{baseUrl}}` или `{{token}}`."),
                   tr("Send, look at the response, add checks, then run the whole collection.",
                      "Отправьте, посмотрите ответ, добавьте проверки, затем запустите всю коллекцию.")};
        // These tips have counterparts among the api hints: importing matches api.import,
        // capturing a value matches api.capture, and one environment per server matches api.vars.
        // A renamed feature touches both places.
        g.tips = {tr("Do not type requests by hand: import cURL or a Postman collection, or open any request from the Network tab here.",
                     "Не набирайте запросы вручную: импортируйте cURL или коллекцию Postman или откройте здесь любой запрос с вкладки «Сеть»."),
                  tr("Capture a value from a response, like a token after login, into a variable and the next requests use it automatically.",
                     "Сохраните значение из ответа, например токен после логина, в переменную, и следующие запросы подхватят его сами."),
                  tr("Keep one environment per server (dev, staging, prod) and switch between them instead of editing URLs.",
                     "Держите по окружению на сервер (dev, staging, prod) и переключайтесь между ними вместо правки URL.")};
        break;
    case Tool::websocket:
        g.summary = tr("WebSocket connections of the app and every frame sent and received.",
                       "WebSocket-соединения приложения и каждый отправленный и полученный фрейм.");
        g.steps = {tr("Pick a connection on the left.", "Выберите соединение слева."),
                   tr("Arrows show the direction of each frame, click a frame to read its body.",
                      "Стрелки показывают направление фрейма, нажмите на фрейм, чтобы прочитать его тело.")};
        // The advice rests on order: the text says that a socket made before MirelTo connected is
        // not seen, so mirelto.connect has to run ahead of the app code that opens sockets.
        g.tips = {tr("If nothing shows up, the socket was created before MirelTo connected. Call `mirelto.connect` as early as possible in the app.",
                     "Если ничего не видно, сокет создан до подключения MirelTo. Вызывайте `mirelto.connect` в приложении как можно раньше.")};
        break;
    case Tool::rules:
        g.summary = tr("Change what the server answers without touching the backend: mock a response, add a delay, fail a request or stop it on a breakpoint.",
                       "Меняйте ответы сервера, не трогая бэкенд: подмените ответ, добавьте задержку, сломайте запрос или остановите его на брейкпоинте.");
        // The samples show a plain fragment, a wildcard and an expression enclosed in slashes. The
        // first also starts with a slash, but only the last has one at both ends. The words
        // between those slashes are a placeholder, not code, so they are translated.
        g.steps = {tr("Press Add rule and choose an action.", "Нажмите «Добавить правило» и выберите действие."),
                   tr("Write part of the URL: `/api/login`, a pattern `/users/*/avatar` or a `/regular expression/`.",
                      "Напишите часть URL: `/api/login`, шаблон `/users/*/avatar` или `/регулярное выражение/`."),
                   tr("Fill in the response, delay or error and save. The rule works right away in every connected app.",
                      "Заполните ответ, задержку или ошибку и сохраните. Правило сразу работает во всех подключенных приложениях.")};
        g.tips = {tr("Rules go from top to bottom and the first match wins. Drag specific rules above general ones.",
                     "Правила идут сверху вниз, срабатывает первое подходящее. Перетащите точные правила выше общих."),
                  tr("Switch a rule off instead of deleting it, so it is ready the next time.",
                     "Выключайте правило вместо удаления, чтобы в следующий раз оно было под рукой."),
                  tr("Typical uses: an empty list, a 500 error, an expired token (401), a slow network for loaders.",
                     "Типичные случаи: пустой список, ошибка 500, просроченный токен (401), медленная сеть для лоадеров.")};
        break;
    case Tool::errors:
        g.summary = tr("JavaScript errors and unhandled promise rejections with stack traces.",
                       "Ошибки JavaScript и необработанные отклонения промисов со стеком вызовов.");
        // A stack shows where an error surfaced, not what led up to it, which is why the second
        // step sends the reader to Logs and Network for the same moment.
        g.steps = {tr("Click an error to see the stack.", "Нажмите на ошибку, чтобы увидеть стек."),
                   tr("Look at Logs and Network around the same time to see what led to it.",
                      "Посмотрите «Логи» и «Сеть» около того же времени, чтобы понять, что к ней привело.")};
        g.tips = {tr("A red badge in the sidebar means new errors. Add an Expect no errors step to tests to catch them automatically.",
                     "Красный значок на боковой панели означает новые ошибки. Добавьте в тесты шаг «Ожидать отсутствия ошибок», чтобы ловить их автоматически.")};
        break;
    case Tool::vitals:
        // The web mode's texts come from its own table.
        g.summary = WL::t("Core Web Vitals of the open page: LCP, INP and CLS, plus FCP, TTFB and long tasks.",
                          "Core Web Vitals открытой страницы: LCP, INP и CLS, а также FCP, TTFB и длинные задачи.");
        // Every text of this case goes through WL::t, which takes the same English then Russian
        // pair as tr. The reload comes first because LCP, FCP and TTFB are measured while a page
        // loads, whereas INP needs clicks or typing before it has a value.
        g.steps = {WL::t("Reload the page to measure the load from scratch.",
                         "Перезагрузите страницу, чтобы измерить загрузку с нуля."),
                   WL::t("Click and type around the page: INP shows the slowest response to an interaction.",
                         "Покликайте и попечатайте на странице: INP показывает самый медленный отклик на действие."),
                   WL::t("Look at Caused by: it names the element behind a slow LCP, a layout shift or a slow interaction.",
                         "Смотрите «Причина»: там указан элемент, из-за которого медленный LCP, сдвиг макета или медленное действие.")};
        // Development servers usually serve unminified code with extra checks, so a figure means
        // something only against another run of the same setup. Lighthouse applies its own
        // throttling, which makes its numbers a different measure.
        g.tips = {WL::t("Dev servers are slower than production builds, so compare numbers between runs, not with Lighthouse.",
                        "Dev-серверы медленнее продакшен-сборок, поэтому сравнивайте цифры между запусками, а не с Lighthouse.")};
        break;
    case Tool::performance:
        g.summary = tr("JS frame rate, lag, memory, CPU and how often React components re-render.",
                       "Частота кадров JS, задержки, память, CPU и то, как часто перерисовываются компоненты React.");
        // Using the app comes first because the later steps read figures that need activity. memo
        // is React's wrapper that skips a re-render when the props are unchanged, hence the advice
        // for a component with hundreds of renders.
        g.steps = {tr("Keep this tab open and use the app the way a user would.",
                      "Держите вкладку открытой и пользуйтесь приложением так, как это делал бы пользователь."),
                   tr("Watch for FPS drops and lag spikes while scrolling or opening screens.",
                      "Следите за падениями FPS и всплесками задержки при прокрутке и открытии экранов."),
                   tr("Check the renders list: a component at the top with hundreds of renders is a candidate for `memo`.",
                      "Проверьте список рендеров: компонент наверху с сотнями рендеров — кандидат на `memo`.")};
        g.tips = {tr("Measure in a release-like build when you can: debug builds are always slower.",
                     "По возможности измеряйте на сборке, близкой к релизной: debug-сборки всегда медленнее."),
                  tr("CPU and RAM come from the simulator or adb. On a real iPhone they need the native module.",
                     "CPU и RAM берутся из симулятора или adb. На настоящем iPhone для них нужен нативный модуль.")};
        break;
    case Tool::layout:
        g.summary = tr("The component tree of the current screen with sizes and props.",
                       "Дерево компонентов текущего экрана с размерами и пропсами.");
        // The text presents the tree as taken on refresh, not live, so refreshing has to stay
        // ahead of selecting a component.
        g.steps = {tr("Press refresh to take the tree of the current screen.",
                      "Нажмите «Обновить», чтобы снять дерево текущего экрана."),
                   tr("Select a component to highlight it in the app and see its frame and props.",
                      "Выберите компонент, чтобы подсветить его в приложении и увидеть его рамку и пропсы.")};
        g.tips = {tr("Use it to find which component draws an unexpected gap or to check a `testID` before writing a test.",
                     "Так удобно найти компонент, который рисует лишний отступ, или проверить `testID` перед написанием теста.")};
        break;
    case Tool::state:
        g.summary = tr("Redux or Zustand state as a tree, every action with what it changed, and a way to send your own.",
                       "Состояние Redux или Zustand в виде дерева, каждый экшен с тем, что он изменил, и способ отправить свой.");
        g.steps = {tr("Tree shows the current state. Expand keys to drill down.",
                      "«Дерево» показывает текущее состояние. Раскрывайте ключи, чтобы спуститься глубже."),
                   tr("Actions shows the feed. Click an action to see which keys changed.",
                      "«Экшены» показывают ленту. Нажмите на экшен, чтобы увидеть, какие ключи изменились."),
                   tr("Dispatch your own JSON at the bottom of Actions.",
                      "Отправьте свой JSON внизу вкладки «Экшены».")};
        // Two shapes are needed because a Redux action is an object whose type tells reducers what
        // to do, while Zustand has no required action format and its setState merges a partial
        // object. With a state of count 1 and user A, merging {"count": 5} gives count 5 and still
        // user A. The backslashes only escape the quotes for C++; the reader sees plain JSON.
        g.tips = {tr("Redux takes an action: `{\"type\": \"auth/logout\"}`. Zustand takes a part of the state: `{\"count\": 5}`.",
                     "Redux принимает экшен: `{\"type\": \"auth/logout\"}`. Zustand принимает часть состояния: `{\"count\": 5}`."),
                  tr("Copy an action from the feed, change the payload and dispatch it again to replay a situation.",
                     "Скопируйте экшен из ленты, поменяйте payload и отправьте снова, чтобы воспроизвести ситуацию.")};
        break;
    case Tool::navigation:
        g.summary = tr("The React Navigation stack: which screen is open, with what params and how the user got there.",
                       "Стек React Navigation: какой экран открыт, с какими параметрами и как пользователь туда попал.");
        // The call in backticks is app code and stays identical in both languages; only the words
        // around it are translated. Wiring comes first, since the next step asks the reader to
        // watch updates that depend on it.
        g.steps = {tr("Wire it once in the app: `mirelto.trackNavigation(navigationRef)`.",
                      "Подключите один раз в приложении: `mirelto.trackNavigation(navigationRef)`."),
                   tr("Move around the app and watch the stack and history update.",
                      "Походите по приложению и смотрите, как обновляются стек и история.")};
        g.tips = {tr("Screen names here are what Wait for screen steps in tests expect.",
                     "Имена экранов здесь — те, что ждут шаги «Ждать экран» в тестах.")};
        break;
    case Tool::queries:
        g.summary = tr("TanStack Query cache: every query key, its status, data and when it was updated.",
                       "Кэш TanStack Query: каждый ключ запроса, его статус, данные и время обновления.");
        g.steps = {tr("Wire it once: `mirelto.trackQueryClient(queryClient)`.",
                      "Подключите один раз: `mirelto.trackQueryClient(queryClient)`."),
                   tr("Select a query to see its data and state.", "Выберите запрос, чтобы увидеть его данные и состояние.")};
        // In TanStack Query a staleTime of 0, the default, makes data stale as soon as it arrives,
        // so a mount or window focus can fetch again. An unstable key, such as one holding the
        // current time, makes a new cache entry whenever it changes, so no earlier data is found
        // for it.
        g.tips = {tr("A query that refetches all the time usually has `staleTime` 0 or an unstable key.",
                     "Запрос, который постоянно перезапрашивается, обычно имеет `staleTime` 0 или нестабильный ключ.")};
        break;
    case Tool::storage:
        g.summary = tr("AsyncStorage and MMKV keys of the app. You can read, edit and delete them.",
                       "Ключи AsyncStorage и MMKV приложения. Их можно читать, менять и удалять.");
        g.steps = {tr("Select a key to see its value.", "Выберите ключ, чтобы увидеть его значение."),
                   tr("Edit the value and save, the app gets it immediately.",
                      "Измените значение и сохраните, приложение сразу его получит.")};
        // The reload matters because code that reads a key only at startup would not notice the
        // edit until it runs again. The storage.edit hint gives the same advice with the same
        // Ctrl+R shortcut, so a new binding has to be typed in both.
        g.tips = {tr("Test how the app survives old or broken data: change a value, then reload the app with `Ctrl+R`.",
                     "Проверьте, как приложение переживает старые или битые данные: поменяйте значение и перезагрузите приложение через `Ctrl+R`."),
                  tr("Delete the onboarding or auth key to go through first launch again without reinstalling.",
                     "Удалите ключ онбординга или авторизации, чтобы пройти первый запуск заново без переустановки.")};
        break;
    case Tool::database:
        g.summary = tr("Tables of SQLite, WatermelonDB or Realm inside the app, with a query box.",
                       "Таблицы SQLite, WatermelonDB или Realm внутри приложения и поле для запросов.");
        g.steps = {tr("Register the database once in the app, for example `mirelto.trackSQLite(db)`.",
                      "Зарегистрируйте базу один раз в приложении, например `mirelto.trackSQLite(db)`."),
                   tr("Pick a table to browse rows, or write a query.",
                      "Выберите таблицу, чтобы листать строки, или напишите запрос.")};
        // LIMIT caps the rows a query returns: LIMIT 50 on a table of 20,000 rows sends at most
        // 50. The database.limit hint repeats the warning with the same number.
        g.tips = {tr("Start with `SELECT ... LIMIT 50` on big tables, so the app does not freeze sending thousands of rows.",
                     "На больших таблицах начинайте с `SELECT ... LIMIT 50`, чтобы приложение не зависало, отправляя тысячи строк.")};
        break;
    case Tool::cache:
        g.summary = tr("Files the app keeps in its cache folders: images, downloads and their size.",
                       "Файлы, которые приложение хранит в папках кэша: картинки, загрузки и их размер.");
        g.steps = {tr("Press refresh to scan the cache folders.", "Нажмите «Обновить», чтобы просканировать папки кэша."),
                   tr("Click a file to preview it, delete files or clear a whole folder.",
                      "Нажмите на файл, чтобы посмотреть его, удаляйте файлы или очищайте папку целиком.")};
        g.tips = {tr("Sort by size to find what makes the app grow on the user's phone.",
                     "Отсортируйте по размеру, чтобы найти то, из-за чего приложение разрастается на телефоне пользователя.")};
        break;
    case Tool::analytics:
        g.summary = tr("Analytics events the app sends, with their properties, in one list.",
                       "События аналитики, которые отправляет приложение, с их свойствами, в одном списке.");
        // The two calls are alternatives: wrap an existing analytics object once, or call
        // mirelto.analytics for each event. The second step checks the result of either.
        g.steps = {tr("Wrap your analytics once: `mirelto.wrapAnalytics(analytics)` or call `mirelto.analytics(name, props)`.",
                      "Оберните аналитику один раз: `mirelto.wrapAnalytics(analytics)` или вызывайте `mirelto.analytics(name, props)`."),
                   tr("Use the app and check that every event arrives with the right properties.",
                      "Пользуйтесь приложением и проверяйте, что каждое событие приходит с правильными свойствами.")};
        g.tips = {tr("Check analytics before a release: a renamed event silently breaks dashboards.",
                     "Проверяйте аналитику перед релизом: переименованное событие молча ломает дашборды.")};
        break;
    case Tool::push:
        g.summary = tr("Send a test push payload or open a deep link inside the app without a backend.",
                       "Отправьте тестовый пуш или откройте диплинк внутри приложения без бэкенда.");
        // The handler comes before sending because a payload needs something in the app to receive
        // it. mirelto.onPush is also named in the push.payload hint.
        g.steps = {tr("Register a handler in the app: `mirelto.onPush(payload => ...)`.",
                      "Зарегистрируйте обработчик в приложении: `mirelto.onPush(payload => ...)`."),
                   tr("Paste a payload and press Send push, or type a link and press Open.",
                      "Вставьте payload и нажмите «Отправить пуш» или введите ссылку и нажмите «Открыть».")};
        g.tips = {tr("Copy a real payload from your push provider, so the test matches production exactly.",
                     "Скопируйте реальный payload из вашего пуш-провайдера, чтобы тест точно совпадал с продакшеном.")};
        break;
    case Tool::commands:
        g.summary = tr("Buttons that run code inside the app: built-in reload and dev menu, plus your own commands.",
                       "Кнопки, которые запускают код внутри приложения: встроенные перезагрузка и dev-меню, а также ваши команды.");
        // The sample call passes an id, a button label and a function. Only the label is
        // translated; the id and the shape of the call must stay the same in both versions. The
        // commands.register hint shows the same call with a function that takes no argument.
        g.steps = {tr("Register a command in the app: `mirelto.command('logout', 'Log out', arg => ...)`.",
                      "Зарегистрируйте команду в приложении: `mirelto.command('logout', 'Выйти', arg => ...)`."),
                   tr("It shows up here as a button. Type an argument if the command needs one.",
                      "Она появится здесь кнопкой. Введите аргумент, если он нужен команде.")};
        // Because the argument is one string, several values need packing: {"id": 7, "vip": true}
        // is typed as JSON text and parsed by the command itself.
        g.tips = {tr("Good commands: log out, reset onboarding, switch a feature flag, fill a form with test data.",
                     "Хорошие команды: выход, сброс онбординга, переключение фича-флага, заполнение формы тестовыми данными."),
                  tr("The argument is a string. Pass JSON and parse it in the app when you need several values.",
                     "Аргумент — строка. Передайте JSON и разберите его в приложении, если нужно несколько значений.")};
        break;
    case Tool::tests:
        g.summary = tr("End-to-end tests made of steps: mock, tap, type, wait and check. Record them from the app or build by hand.",
                       "Сквозные тесты из шагов: мок, нажатие, ввод, ожидание и проверка. Запишите их из приложения или соберите вручную.");
        g.steps = {tr("Press Record and go through the scenario in the app, then Stop.",
                      "Нажмите «Запись», пройдите сценарий в приложении, затем «Стоп»."),
                   tr("Review the recorded steps, remove the extra ones and add expectations.",
                      "Просмотрите записанные шаги, удалите лишние и добавьте ожидания."),
                   tr("Save and press Run. Failed steps show expected and actual values.",
                      "Сохраните и нажмите «Запустить». Упавшие шаги покажут ожидаемое и фактическое значения.")};
        // A fixed wait spends its whole time even when the app is ready early, and is too short
        // when the app is slow: with 2 s, a reply after 0.3 s wastes 1.7 s and one after 2.5 s
        // comes too late. Waiting for the request or screen ends when it happens. Mocks belong in
        // the first steps because a request sent before its mock exists would still depend on the
        // server.
        g.tips = {tr("Taps and typing find elements by `testID`. Add `testID` to the buttons and inputs you want to test.",
                     "Нажатия и ввод находят элементы по `testID`. Добавьте `testID` кнопкам и полям, которые хотите тестировать."),
                  tr("Mock the backend in the first steps, so the test does not depend on server data.",
                     "Замокайте бэкенд в первых шагах, чтобы тест не зависел от данных сервера."),
                  tr("Prefer Wait for request or Wait for screen over a fixed Wait: they are faster and do not flake.",
                     "Используйте «Ждать запрос» или «Ждать экран» вместо фиксированного ожидания: они быстрее и не флакают.")};
        break;
    }
    return g;
}

// Returns the hints for one tool in the order they are written, or an empty list, so a caller must
// be ready for no hints. Each case returns directly, so none falls through to the next.
std::vector<IdleHint> idleHints(Tool tool)
{
    // Pairs a fixed id with translated text. The id does not go through tr, so it stays the same
    // in either language; it is read as Latin-1, so keep it to plain ASCII. All three arguments
    // are const char*, so their order is not checked. The ids below start with the name of their
    // case and a dot, and none repeats.
    auto hint = [](const char* id, const char* en, const char* ru) {
        return IdleHint{QString::fromLatin1(id), tr(en, ru)};
    };
    switch (tool) {
    case Tool::api:
        // api.capture relies on order: the login has to be sent first, since the token is taken
        // from its response. Later requests can then use it as {{token}}, the form shown in
        // api.vars.
        return {hint("api.import",
                     "No need to type a request by hand: import a cURL command or a Postman collection, or right-click any request on the Network tab and open it here.",
                     "Не нужно набирать запрос вручную: импортируйте cURL или коллекцию Postman, или откройте сюда любой запрос правым кликом на вкладке «Сеть»."),
                hint("api.vars",
                     "Put the server address and token into an environment and write `{{baseUrl}}` and `{{token}}`. Switching dev and prod is then one click.",
                     "Вынесите адрес сервера и токен в окружение и пишите `{{baseUrl}}` и `{{token}}`. Тогда dev и prod переключаются одним кликом."),
                hint("api.capture",
                     "Login first, then capture the token from the response into a variable: the next requests use it automatically.",
                     "Сначала логин, затем сохраните токен из ответа в переменную: следующие запросы подхватят его сами.")};
    case Tool::rules:
        return {hint("rules.fromNetwork",
                     "The quickest way to make a rule: right-click a request on the Network tab. The URL and method are filled in for you.",
                     "Быстрее всего сделать правило правым кликом по запросу на вкладке «Сеть»: URL и метод подставятся сами."),
                hint("rules.order",
                     "Rules run from top to bottom and the first match wins. Drag specific rules above general ones.",
                     "Правила идут сверху вниз, срабатывает первое подходящее. Перетащите точные правила выше общих.")};
    case Tool::state:
        // Action types are defined by the app's own reducers, so cart/clear is only a sample. By
        // Redux convention a reducer returns its state unchanged for a type it does not know.
        return {hint("state.dispatch",
                     "To change state, open Actions and dispatch JSON at the bottom. Redux: `{\"type\": \"cart/clear\"}`. Zustand: a part of the state, like `{\"count\": 5}`.",
                     "Чтобы поменять состояние, откройте «Экшены» и отправьте JSON внизу. Redux: `{\"type\": \"cart/clear\"}`. Zustand: часть состояния, например `{\"count\": 5}`.")};
    case Tool::storage:
        return {hint("storage.edit",
                     "Change a value and reload the app with `Ctrl+R` to check how it handles old or broken data.",
                     "Поменяйте значение и перезагрузите приложение через `Ctrl+R`, чтобы проверить, как оно переживает старые или битые данные.")};
    case Tool::database:
        return {hint("database.limit", "Write a query like `SELECT * FROM users LIMIT 50`. Keep the `LIMIT` on big tables.",
                     "Напишите запрос вроде `SELECT * FROM users LIMIT 50`. На больших таблицах оставляйте `LIMIT`.")};
    case Tool::push:
        return {hint("push.payload",
                     "Paste a real payload from your push provider. The app gets it through `mirelto.onPush` exactly like a notification.",
                     "Вставьте реальный payload из вашего пуш-провайдера. Приложение получит его через `mirelto.onPush` так же, как уведомление.")};
    case Tool::commands:
        return {hint("commands.register",
                     "Commands come from your app code: `mirelto.command('reset', 'Reset onboarding', () => ...)`. Anything you do by hand to prepare a test is a good command.",
                     "Команды объявляются в коде приложения: `mirelto.command('reset', 'Сбросить онбординг', () => ...)`. Все, что вы руками делаете для подготовки теста, стоит сделать командой.")};
    case Tool::tests:
        // The text of tests.testid says that only elements with a testID are recorded, so the ids
        // have to be in place before recording, or those taps would be absent from the draft that
        // tests.record promises.
        return {hint("tests.record",
                     "Not sure where to start? Press Record, go through the scenario in the app and press Stop. You get a draft with all the steps.",
                     "Не знаете, с чего начать? Нажмите «Запись», пройдите сценарий в приложении и нажмите «Стоп». Получится черновик со всеми шагами."),
                hint("tests.testid",
                     "Taps and typing are recorded only on elements with a `testID`. Add `testID` to the buttons and inputs of your scenario first.",
                     "Нажатия и ввод записываются только на элементах с `testID`. Сначала добавьте `testID` кнопкам и полям сценария.")};
    default:
        // Reached by tools without hints, such as overview and logs, and by a Tool value added
        // later, which then has no hints until it gets a case.
        return {};
    }
}

} // namespace mirelto::ToolGuides
