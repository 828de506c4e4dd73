/*
 * Holds the rows for the push texts, each keyed by its English template. PushStrings::table()
 * turns them into a hash table once, and PL::t searches it for languages other than English and
 * Russian, choosing the value by the language's position in PushStrings::order().
 */
#include "localisation/FeatureStrings.h"

namespace mirelto {

// English template, then es, fr, cs, tr, el, ar, hi, zh-Hans, ja, ko.
const std::vector<FeatureEntry>& PushStrings::entries()
{
    // Keys are compared with case, so "System push" and "system push" are two separate rows. A key
    // with "{1}" keeps the placeholder as written: the call site passes the value separately, and
    // L10n::fill inserts it after the row is found. A key with the value already inserted would
    // never match. Each long sentence must stay character for character the same as at its call
    // site.
    static const std::vector<FeatureEntry> list = {
        {"System push",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"system push",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"A real notification with a banner that goes through the app's own notification code: xcrun simctl push for the iOS Simulator, an FCM message over adb for an Android emulator. title and body become the alert, keys from data go to the top level, as FCM sends them. A payload with aps is sent as is.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"From the app",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Examples",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Samples",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Title, body and data",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"APNs payload with aps",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Recently sent",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"The app can add its own samples with mirelto.pushSamples([...]).",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"{1} is not running in the iOS Simulator.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"A system push works in the iOS Simulator. A real iPhone gets pushes only through APNs.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Several apps run in the Simulator, none is named like {1}.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Could not write the payload file",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Sent to the Simulator. While the app is open, iOS shows the banner only if the app presents notifications in the foreground.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Sent to the emulator",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"Android lets only root send an FCM message. Use an emulator image without Google Play and run adb root.",
         {"", "", "", "", "", "", "", "", "", ""}},
        {"A system push works for the iOS Simulator and Android emulators.",
         {"", "", "", "", "", "", "", "", "", ""}},
    };
    return list;
}

} // namespace mirelto
