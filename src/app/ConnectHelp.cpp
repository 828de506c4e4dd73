/*
 * Supplies the wording and sample lines of the waiting pages as plain values, built anew at each
 * call from the port, address or error passed in. It keeps no state, so a caller asks again when
 * one of those values changes. App texts go through L10n::tr and web texts through WL::t, both
 * with the English text first and the Russian second, while code lines and product names are the
 * same in both.
 */
#include "app/ConnectHelp.h"

#include "localisation/FeatureStrings.h"
#include "localisation/L10n.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

namespace mirelto::ConnectHelp {

// The script card puts this address into its src attribute, so the two cannot drift apart.
QString browserScriptUrl()
{
    return QStringLiteral("https://unpkg.com/mirelto-browser/dist/mirelto-browser.umd.js");
}

QString shownAddress(const std::optional<QString>& ipv4)
{
    // Without an address the card falls back to loopback, which reaches only this computer. The
    // fallback covers a missing value alone; an empty string would be shown as it is.
    return ipv4.value_or(QStringLiteral("127.0.0.1"));
}

QString listenerFailedTitle()
{
    return L10n::tr("Apps cannot connect", "Приложения не могут подключиться");
}

QString listenerFailed(quint16 port, const QString& error)
{
    // The placeholders are numbered by argument: {1} is the port and {2} the error. Both languages
    // must keep that numbering, though their word order may differ. The error is passed unchanged
    // to both sentences.
    const QString p = QString::number(port);
    return L10n::tr(L10nText::of("MirelTo could not listen on port {1}: {2}. If another program uses this port, quit "
                                 "it, then start MirelTo again.",
                                 p, error),
                    L10nText::of("MirelTo не может слушать порт {1}: {2}. Если этот порт занят другой программой, "
                                 "закройте её и запустите MirelTo снова.",
                                 p, error));
}

QString appTitle()
{
    return L10n::tr("Waiting for your app", "Ждём ваше приложение");
}

QString appListening(quint16 port)
{
    // The port is passed once for each language because each text carries its own arguments; a
    // change to one argument list has to be made in the other too.
    return L10n::tr(L10nText::of("MirelTo is listening on port {1}. Connect an app with the SDK and run it in debug "
                                 "mode, it finds this computer by itself.",
                                 QString::number(port)),
                    L10nText::of("MirelTo слушает порт {1}. Подключите приложение через SDK и запустите его в режиме "
                                 "отладки, оно само найдёт этот компьютер.",
                                 QString::number(port)));
}

std::vector<Card> appCards(quint16 port, const QString& address)
{
    const QString p = QString::number(port);
    return {
        {Symbols::name("square.stack.3d.up"), &Theme::accent, QStringLiteral("React Native"),
         {QStringLiteral("npm i mirelto-react-native"), QStringLiteral("mirelto.connect({ name: 'MyApp' });")}},
        {Symbols::name("iphone"), &Theme::green, QStringLiteral("iOS · Android · KMP"),
         {QStringLiteral("Mirelto.connect(name: \"MyApp\")"), QStringLiteral("install(MireltoKtor.Plugin)")}},
        {Symbols::name("globe"), &Theme::purple, L10n::tr("Any device", "Любое устройство"),
         {QStringLiteral("Host  %1:%2").arg(address, p), QStringLiteral("adb reverse tcp:%1 tcp:%1").arg(p)}},
    };
}

QString webTitle()
{
    return WL::t("Waiting for your web app", "Ждём ваше веб-приложение");
}

QString webListening(quint16 port)
{
    return WL::t(L10nText::of("MirelTo is listening on port {1}. Add the mirelto-browser SDK to your app and open it "
                              "on localhost or your local network, the page connects by itself.",
                              QString::number(port)),
                 L10nText::of("MirelTo слушает порт {1}. Добавьте SDK mirelto-browser в приложение и откройте его на "
                              "localhost или в локальной сети, страница подключится сама.",
                              QString::number(port)));
}

QString webNote()
{
    // Browsers differ in whether an https page may reach a plain link on
    // this computer; the advice holds for any of them.
    return WL::t("A browser extension for any site is coming later. If your browser blocks the connection from an "
                 "https page, open the dev server over http.",
                 "Расширение браузера для любого сайта появится позже. Если браузер не даёт https-странице "
                 "подключиться, откройте dev-сервер по http.");
}

std::vector<Card> webCards()
{
    // Lines of a card are read from top to bottom. The two lines of the script card are one tag
    // split in half, so they work only when pasted together and in this order.
    return {
        {Symbols::name("shippingbox"), &Theme::accent, QStringLiteral("npm"),
         {QStringLiteral("npm i -D mirelto-browser"), QStringLiteral("import { mirelto } from 'mirelto-browser';"),
          QStringLiteral("mirelto.connect({ name: 'MyApp' });")}},
        // The icon set has no atom; curly braces stand for the frameworks.
        {Symbols::name("curlybraces"), &Theme::green, QStringLiteral("React · Next.js · Vue"),
         {QStringLiteral("<MireltoDevtools name=\"MyApp\" />"),
          QStringLiteral("app.use(createMirelto({ name: 'MyApp' }))")}},
        {Symbols::name("chevron.left.forwardslash.chevron.right"), &Theme::purple, WL::t("Script tag", "Тег script"),
         {QStringLiteral("<script src=\"%1\"").arg(browserScriptUrl()),
          QStringLiteral("  data-name=\"MyApp\"></script>")}},
    };
}

} // namespace mirelto::ConnectHelp
