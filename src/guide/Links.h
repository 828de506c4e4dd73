#pragma once

#include <QString>

namespace mirelto::Links {

// Outside addresses the About and features windows and the help menu open.
// Each is a build constant that a setting of the same name overrides
// ("links.docs", "links.github", "links.author", "links.license").

// The product documentation.
QString docs();
// The source repository.
QString github();
// The author's page.
QString author();
// The licence file in the repository.
QString license();

// Pages of the documentation, under `docs`: getting started, the connection
// guide, AI agents, and the integration page of a platform ("react-native",
// "ios", "android", "kmp").
QString gettingStarted();
QString connectionGuide();
QString aiAgents();
QString integration(const QString& platform);

} // namespace mirelto::Links
