/*
 * Keeps sixteen small pictures as text and hands them out by name. The table is built on the first
 * call and shared from then on, and a look-up walks it from the front. Nothing is parsed here:
 * ArtLibrary puts a root element round a fragment and turns its shapes into ArtElements, which
 * ArtFrame then paints in the order written. The text is therefore the contract between the three:
 * class words choose style and motion, data-o gives the origin, and a later shape covers an
 * earlier one.
 */
#include "guide/ArtData.h"

#include <algorithm>

namespace mirelto::ArtData {

// The pieces of an entry are joined at compile time with nothing between them, so each has to hold
// whole shapes. A piece ends at the first closing parenthesis followed by a quote, so an attribute
// value ending in a parenthesis would cut it short unless the raw string gets a delimiter of its
// own. ArtParser reads only path, rect, circle and ellipse; a group's own attributes would be
// lost. In a class such as "accent-soft spin" it takes one style word and one motion word, in
// either order, and ignores further ones.
const std::vector<std::pair<QString, QString>>& svg()
{
    // Drawn for this program; "search" is the reference the others follow.
    static const std::vector<std::pair<QString, QString>> list = {
        {QStringLiteral("connect"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="88" cy="134" rx="70" ry="7"/>)"
             R"(<circle class="card" cx="78" cy="72" r="50"/>)"
             R"(<circle class="ring" cx="78" cy="72" r="36"/>)"
             R"(<circle class="ring" cx="78" cy="72" r="20"/>)"
             R"(<path class="ring" d="M28 72H128M78 22V122"/>)"
             R"(<path class="accent-soft spin" data-o="78 72" d="M78 72V22C96 22 112 32 121 47Z"/>)"
             R"(<path class="stroke-accent spin" data-o="78 72" d="M78 72V24"/>)"
             R"(<circle class="accent pulse" data-o="100 52" cx="100" cy="52" r="4"/>)"
             R"(<circle class="green pulse" data-o="58 94" cx="58" cy="94" r="3.5"/>)"
             R"(<circle class="purple" cx="98" cy="98" r="3"/>)"
             R"(<circle class="accent" cx="78" cy="72" r="3"/>)"
             R"(<path class="dash" d="M126 80C138 78 144 72 148 66"/>)"
             R"(<rect class="card float" x="148" y="34" width="30" height="52" rx="7"/>)"
             R"(<rect class="well float" x="152" y="40" width="22" height="36" rx="3"/>)"
             R"(<rect class="line float" x="157" y="80" width="12" height="2.5" rx="1.25"/>)"
             R"(<circle class="accent float" cx="163" cy="58" r="5"/>)"
             R"(<path class="spark twinkle" data-o="36 28" d="M36 24Q36 28 40 28Q36 28 36 32Q36 28 32 28Q36 28 36 24Z"/>)"
             R"(<path class="spark twinkle" data-o="178 110" d="M178 106Q178 110 182 110Q178 110 178 114Q178 110 174 110Q178 110 178 106Z"/>)")},
        {QStringLiteral("network"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="96" cy="134" rx="72" ry="7"/>)"
             R"(<rect class="card" x="22" y="24" width="128" height="96" rx="10"/>)"
             R"(<rect class="well" x="26" y="28" width="120" height="12" rx="6"/>)"
             R"(<circle class="red" cx="34" cy="34" r="3"/>)"
             R"(<circle class="orange" cx="44" cy="34" r="3"/>)"
             R"(<circle class="green" cx="54" cy="34" r="3"/>)"
             R"(<rect class="blue" x="32" y="52" width="22" height="12" rx="6"/>)"
             R"(<rect class="line" x="58" y="52" width="58" height="12" rx="6"/>)"
             R"(<rect class="green" x="120" y="52" width="22" height="12" rx="6"/>)"
             R"(<rect class="ghost" x="32" y="74" width="110" height="14" rx="7"/>)"
             R"(<rect class="ghost" x="32" y="96" width="90" height="14" rx="7"/>)"
             R"(<path class="dash" d="M134 100C152 96 162 84 166 66"/>)"
             R"(<path class="accent float" d="M144 46L188 24L162 52Z"/>)"
             R"(<path class="accent-deep float" d="M162 52L188 24L172 64Z"/>)"
             R"(<path class="spark twinkle" data-o="180 90" d="M180 86Q180 90 184 90Q180 90 180 94Q180 90 176 90Q180 90 180 86Z"/>)"
             R"(<path class="spark twinkle" data-o="16 16" d="M16 12Q16 16 20 16Q16 16 16 20Q16 16 12 16Q16 16 16 12Z"/>)")},
        {QStringLiteral("logs"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="70" ry="7"/>)"
             R"(<rect class="card" x="20" y="30" width="124" height="92" rx="10"/>)"
             R"(<rect class="well" x="28" y="48" width="108" height="66" rx="6"/>)"
             R"(<circle class="red" cx="32" cy="39" r="3"/>)"
             R"(<circle class="orange" cx="42" cy="39" r="3"/>)"
             R"(<circle class="green" cx="52" cy="39" r="3"/>)"
             R"(<path class="stroke-accent" d="M36 60L42 65L36 70"/>)"
             R"(<rect class="accent blink" x="48" y="60" width="7" height="11" rx="1.5"/>)"
             R"(<rect class="line" opacity="0.9" x="36" y="80" width="80" height="5" rx="2.5"/>)"
             R"(<rect class="line" opacity="0.7" x="36" y="92" width="64" height="5" rx="2.5"/>)"
             R"(<rect class="line" opacity="0.45" x="36" y="104" width="46" height="5" rx="2.5"/>)"
             R"(<rect class="card float" x="124" y="14" width="56" height="24" rx="8"/>)"
             R"(<circle class="green float" cx="135" cy="26" r="4"/>)"
             R"(<rect class="line float" x="143" y="23.5" width="28" height="5" rx="2.5"/>)"
             R"(<rect class="card float2" x="132" y="48" width="52" height="24" rx="8"/>)"
             R"(<circle class="blue float2" cx="143" cy="60" r="4"/>)"
             R"(<rect class="line float2" x="151" y="57.5" width="24" height="5" rx="2.5"/>)"
             R"(<path class="spark twinkle" data-o="172 102" d="M172 98Q172 102 176 102Q172 102 172 106Q172 102 168 102Q172 102 172 98Z"/>)")},
        {QStringLiteral("errors"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="60" ry="7"/>)"
             R"(<path class="card" d="M100 20C116 30 132 32 144 32C144 76 132 104 100 120C68 104 56 76 56 32C68 32 84 30 100 20Z"/>)"
             R"(<path class="accent-soft" d="M100 32C112 40 124 42 132 42C132 76 122 98 100 110C78 98 68 76 68 42C76 42 88 40 100 32Z"/>)"
             R"(<path class="check" d="M82 70L96 84L120 58"/>)"
             R"(<circle class="orange pulse" data-o="36 48" cx="36" cy="48" r="6"/>)"
             R"(<rect class="green twinkle" data-o="164 44" x="158" y="38" width="12" height="12" rx="3"/>)"
             R"(<path class="purple twinkle" data-o="162 97" d="M162 88L170 102H154Z"/>)"
             R"(<circle class="blue" cx="34" cy="98" r="5"/>)"
             R"(<rect class="red" x="168" y="68" width="8" height="8" rx="2"/>)"
             R"(<path class="spark twinkle" data-o="150 16" d="M150 12Q150 16 154 16Q150 16 150 20Q150 16 146 16Q150 16 150 12Z"/>)"
             R"(<path class="spark" d="M48 14Q48 18 52 18Q48 18 48 22Q48 18 44 18Q48 18 48 14Z"/>)")},
        {QStringLiteral("search"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="66" ry="7"/>)"
             R"(<rect class="ghost" x="34" y="36" width="92" height="20" rx="7"/>)"
             R"(<rect class="ghost" x="34" y="64" width="74" height="20" rx="7"/>)"
             R"(<rect class="ghost" x="34" y="92" width="84" height="20" rx="7"/>)"
             R"(<path class="handle" d="M147 94L168 115"/>)"
             R"(<circle class="card" cx="128" cy="74" r="28"/>)"
             R"(<circle class="accent-soft" cx="128" cy="74" r="20"/>)"
             R"(<path class="stroke-accent" d="M121 67L135 81M135 67L121 81"/>)"
             R"(<path class="spark twinkle" data-o="160 36" d="M160 32Q160 36 164 36Q160 36 160 40Q160 36 156 36Q160 36 160 32Z"/>)")},
        {QStringLiteral("database"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="96" cy="134" rx="66" ry="7"/>)"
             R"(<path class="card" d="M40 36C40 24 112 24 112 36V112C112 124 40 124 40 112Z"/>)"
             R"(<ellipse class="accent-soft" cx="76" cy="36" rx="36" ry="10"/>)"
             R"(<ellipse class="ring" cx="76" cy="36" rx="24" ry="5"/>)"
             R"(<path class="ring2" d="M40 62C40 72 112 72 112 62M40 88C40 98 112 98 112 88"/>)"
             R"(<circle class="accent pulse" data-o="52 78" cx="52" cy="78" r="3.5"/>)"
             R"(<circle class="green" cx="52" cy="104" r="3.5"/>)"
             R"(<rect class="card float" x="122" y="44" width="58" height="46" rx="7"/>)"
             R"(<rect class="accent float" x="127" y="49" width="48" height="8" rx="3"/>)"
             R"(<path class="ring float" d="M126 70H176M126 80H176M151 62V88"/>)"
             R"(<path class="spark twinkle" data-o="30 22" d="M30 18Q30 22 34 22Q30 22 30 26Q30 22 26 22Q30 22 30 18Z"/>)"
             R"(<path class="spark twinkle" data-o="178 112" d="M178 108Q178 112 182 112Q178 112 178 116Q178 112 174 112Q178 112 178 108Z"/>)")},
        {QStringLiteral("websocket"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="74" ry="7"/>)"
             R"(<path class="cable" d="M14 100C30 100 40 90 52 90"/>)"
             R"(<path class="cable" d="M186 100C170 100 160 90 148 90"/>)"
             R"(<path class="card" d="M52 78H80C86 78 88 82 88 90C88 98 86 102 80 102H52Z"/>)"
             R"(<path class="card" d="M148 78H120C114 78 112 82 112 90C112 98 114 102 120 102H148Z"/>)"
             R"(<rect class="line" x="58" y="86" width="16" height="8" rx="2"/>)"
             R"(<path class="line" d="M88 83H97V86H88ZM88 94H97V97H88Z"/>)"
             R"(<path class="spark pulse" data-o="100 90" d="M100 82Q100 90 108 90Q100 90 100 98Q100 90 92 90Q100 90 100 82Z"/>)"
             R"(<rect class="card float" x="28" y="24" width="56" height="30" rx="9"/>)"
             R"(<path class="stroke-accent float" d="M42 39H70M62 32L70 39L62 46"/>)"
             R"(<rect class="accent-soft float2" x="116" y="30" width="56" height="30" rx="9"/>)"
             R"(<path class="stroke-green float2" d="M158 45H130M138 38L130 45L138 52"/>)"
             R"(<path class="spark twinkle" data-o="180 16" d="M180 12Q180 16 184 16Q180 16 180 20Q180 16 176 16Q180 16 180 12Z"/>)")},
        {QStringLiteral("select"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="66" ry="7"/>)"
             R"(<rect class="card" x="36" y="22" width="128" height="24" rx="8"/>)"
             R"(<rect class="card-on" x="36" y="56" width="128" height="24" rx="8"/>)"
             R"(<rect class="card" x="36" y="90" width="128" height="24" rx="8"/>)"
             R"(<rect class="line" x="48" y="31" width="72" height="6" rx="3"/>)"
             R"(<rect class="accent" x="48" y="65" width="84" height="6" rx="3"/>)"
             R"(<rect class="line" x="48" y="99" width="60" height="6" rx="3"/>)"
             R"(<circle class="stroke-accent pulse" data-o="128 76" cx="128" cy="76" r="10"/>)"
             R"(<path class="cursor" d="M128 76L128 102L135 95L140 106L145 104L140 93L150 93Z"/>)")},
        {QStringLiteral("layout"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="92" cy="134" rx="60" ry="7"/>)"
             R"(<rect class="card" x="50" y="14" width="76" height="112" rx="12"/>)"
             R"(<rect class="well" x="56" y="22" width="64" height="96" rx="6"/>)"
             R"(<rect class="line" x="62" y="28" width="52" height="14" rx="4"/>)"
             R"(<rect class="sel" x="62" y="48" width="52" height="30" rx="4"/>)"
             R"(<rect class="line" x="62" y="84" width="24" height="26" rx="4"/>)"
             R"(<rect class="line" x="90" y="84" width="24" height="26" rx="4"/>)"
             R"(<path class="measure" d="M62 44H114M62 42V46M114 42V46M118 48V78M116 48H120M116 78H120"/>)"
             R"(<path class="dash" d="M120 63C132 63 140 58 146 50"/>)"
             R"(<rect class="accent float" x="140" y="30" width="44" height="18" rx="6"/>)"
             R"(<rect class="on-accent float" x="148" y="37" width="28" height="4" rx="2"/>)"
             R"(<path class="spark twinkle" data-o="34 30" d="M34 26Q34 30 38 30Q34 30 34 34Q34 30 30 30Q34 30 34 26Z"/>)"
             R"(<path class="spark twinkle" data-o="172 104" d="M172 100Q172 104 176 104Q172 104 172 108Q172 104 168 104Q172 104 172 100Z"/>)")},
        {QStringLiteral("state"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="72" ry="7"/>)"
             R"(<path class="branch" d="M100 40V52M60 52H140M60 52V64M140 52V64M60 86V96M44 96H76M44 96V104M76 96V104M140 86V96M128 96H152M128 96V104M152 96V104"/>)"
             R"(<rect class="card-on" x="76" y="18" width="48" height="22" rx="7"/>)"
             R"(<rect class="accent" x="84" y="26" width="32" height="6" rx="3"/>)"
             R"(<rect class="card" x="38" y="64" width="44" height="22" rx="7"/>)"
             R"(<rect class="card" x="118" y="64" width="44" height="22" rx="7"/>)"
             R"(<rect class="line" x="46" y="72" width="28" height="6" rx="3"/>)"
             R"(<rect class="line" x="126" y="72" width="28" height="6" rx="3"/>)"
             R"(<circle class="blue" cx="44" cy="110" r="6"/>)"
             R"(<circle class="green" cx="76" cy="110" r="6"/>)"
             R"(<circle class="purple" cx="128" cy="110" r="6"/>)"
             R"(<circle class="orange" cx="152" cy="110" r="6"/>)"
             R"(<rect class="card float" x="150" y="12" width="38" height="22" rx="7"/>)"
             R"(<path class="stroke-accent float" d="M160 23H178M172 17L178 23L172 29"/>)"
             R"(<path class="spark twinkle" data-o="24 28" d="M24 24Q24 28 28 28Q24 28 24 32Q24 28 20 28Q24 28 24 24Z"/>)")},
        {QStringLiteral("storage"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="64" ry="7"/>)"
             R"(<path class="card" d="M48 62H152V116C152 120 149 122 145 122H55C51 122 48 120 48 116Z"/>)"
             R"(<path class="accent-soft" d="M48 62H152V74H48Z"/>)"
             R"(<path class="ring2" d="M48 74H152"/>)"
             R"(<rect class="line" x="66" y="88" width="44" height="6" rx="3"/>)"
             R"(<rect class="line" x="66" y="100" width="30" height="6" rx="3"/>)"
             R"(<rect class="card float" x="40" y="32" width="120" height="18" rx="5"/>)"
             R"(<rect class="accent float" x="88" y="38" width="24" height="6" rx="3"/>)"
             R"(<path class="spark twinkle" data-o="26 24" d="M26 20Q26 24 30 24Q26 24 26 28Q26 24 22 24Q26 24 26 20Z"/>)"
             R"(<path class="spark twinkle" data-o="174 96" d="M174 92Q174 96 178 96Q174 96 174 100Q174 96 170 96Q174 96 174 92Z"/>)")},
        {QStringLiteral("charts"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="72" ry="7"/>)"
             R"(<rect class="card" x="24" y="18" width="152" height="106" rx="12"/>)"
             R"(<path class="ring" d="M36 44H164M36 68H164M36 92H164"/>)"
             R"(<rect class="green grow" data-o="50 114" x="42" y="76" width="16" height="38" rx="3"/>)"
             R"(<rect class="green grow" data-o="74 114" x="66" y="60" width="16" height="54" rx="3"/>)"
             R"(<rect class="red grow" data-o="98 114" x="90" y="86" width="16" height="28" rx="3"/>)"
             R"(<rect class="green grow" data-o="122 114" x="114" y="52" width="16" height="62" rx="3"/>)"
             R"(<rect class="green grow" data-o="146 114" x="138" y="40" width="16" height="74" rx="3"/>)"
             R"(<path class="trend" d="M42 70C60 60 72 50 90 62S124 46 150 32"/>)"
             R"(<circle class="accent pulse" data-o="150 32" cx="150" cy="32" r="4.5"/>)"
             R"(<path class="spark twinkle" data-o="188 66" d="M188 62Q188 66 192 66Q188 66 188 70Q188 66 184 66Q188 66 188 62Z"/>)"
             R"(<path class="spark twinkle" data-o="12 104" d="M12 100Q12 104 16 104Q12 104 12 108Q12 104 8 104Q12 104 12 100Z"/>)")},
        {QStringLiteral("push"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="70" ry="7"/>)"
             R"(<rect class="card" opacity="0.6" x="38" y="70" width="112" height="30" rx="9"/>)"
             R"(<rect class="card" x="26" y="36" width="124" height="34" rx="10"/>)"
             R"(<rect class="accent" x="34" y="44" width="18" height="18" rx="5"/>)"
             R"(<rect class="line" x="58" y="46" width="70" height="5" rx="2.5"/>)"
             R"(<rect class="line" x="58" y="56" width="48" height="5" rx="2.5"/>)"
             R"(<path class="accent swing" data-o="160 78" d="M160 78C150 78 146 86 146 96V106H174V96C174 86 170 78 160 78ZM143 106H177V110H143Z"/>)"
             R"(<circle class="accent swing" data-o="160 78" cx="160" cy="115" r="4"/>)"
             R"(<circle class="red pulse" data-o="172 84" cx="172" cy="84" r="6"/>)"
             R"(<path class="spark twinkle" data-o="20 18" d="M20 14Q20 18 24 18Q20 18 20 22Q20 18 16 18Q20 18 20 14Z"/>)"
             R"(<path class="spark twinkle" data-o="184 36" d="M184 32Q184 36 188 36Q184 36 184 40Q184 36 180 36Q184 36 184 32Z"/>)")},
        {QStringLiteral("rules"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="100" cy="134" rx="72" ry="7"/>)"
             R"(<rect class="card" x="24" y="22" width="152" height="30" rx="9"/>)"
             R"(<rect class="purple" x="34" y="31" width="30" height="12" rx="6"/>)"
             R"(<rect class="line" x="70" y="34" width="54" height="6" rx="3"/>)"
             R"(<rect class="toggle-on" x="140" y="29" width="26" height="16" rx="8"/>)"
             R"(<circle class="knob" cx="158" cy="37" r="6"/>)"
             R"(<rect class="card" x="24" y="60" width="152" height="30" rx="9"/>)"
             R"(<rect class="orange" x="34" y="69" width="30" height="12" rx="6"/>)"
             R"(<rect class="line" x="70" y="72" width="44" height="6" rx="3"/>)"
             R"(<rect class="toggle-off" x="140" y="67" width="26" height="16" rx="8"/>)"
             R"(<circle class="knob" cx="148" cy="75" r="6"/>)"
             R"(<rect class="ghost" x="24" y="98" width="152" height="26" rx="9"/>)"
             R"(<path class="stroke-accent pulse" data-o="100 111" d="M100 105V117M94 111H106"/>)"
             R"(<path class="spark twinkle" data-o="186 12" d="M186 8Q186 12 190 12Q186 12 186 16Q186 12 182 12Q186 12 186 8Z"/>)")},
        {QStringLiteral("navigation"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="92" cy="134" rx="64" ry="7"/>)"
             R"(<rect class="card" opacity="0.6" x="30" y="18" width="64" height="92" rx="9"/>)"
             R"(<rect class="card" opacity="0.8" x="44" y="26" width="64" height="92" rx="9"/>)"
             R"(<rect class="card-on" x="58" y="34" width="64" height="92" rx="9"/>)"
             R"(<rect class="accent" x="66" y="44" width="48" height="8" rx="4"/>)"
             R"(<rect class="line" x="66" y="60" width="40" height="6" rx="3"/>)"
             R"(<rect class="line" x="66" y="72" width="30" height="6" rx="3"/>)"
             R"(<path class="dash" d="M122 100C144 100 150 84 154 66"/>)"
             R"(<circle class="card float" cx="156" cy="44" r="18"/>)"
             R"(<path class="accent float" d="M156 30L161 44L156 58L151 44Z"/>)"
             R"(<path class="spark twinkle" data-o="184 102" d="M184 98Q184 102 188 102Q184 102 184 106Q184 102 180 102Q184 102 184 98Z"/>)")},
        {QStringLiteral("plugin"),
         QStringLiteral(
             R"(<ellipse class="bg" cx="96" cy="134" rx="60" ry="7"/>)"
             R"(<path class="card" d="M50 40H80C80 28 100 28 100 40H130V70C142 70 142 90 130 90V120H50Z"/>)"
             R"(<path class="accent-soft" d="M66 56H82C82 49 98 49 98 56H114V104H66Z"/>)"
             R"(<rect class="accent float" x="144" y="22" width="36" height="36" rx="9"/>)"
             R"(<path class="on-accent float" d="M160 31H164V38H171V42H164V49H160V42H153V38H160Z"/>)"
             R"(<path class="spark twinkle" data-o="30 28" d="M30 24Q30 28 34 28Q30 28 30 32Q30 28 26 28Q30 28 30 24Z"/>)"
             R"(<path class="spark twinkle" data-o="168 106" d="M168 102Q168 106 172 106Q168 106 168 110Q168 106 164 106Q168 106 168 102Z"/>)")},
    };
    // Callers get a reference to the one table, which is const and lives until the program ends.
    // When a shape in it is shifted, its data-o has to shift too: the first bar of "charts" has 50
    // 114 because 42 + 16 / 2 = 50 and 76 + 38 = 114, the middle of its foot. Shapes that move as
    // one thing need the same motion word and the same data-o, as the two parts of the bell in
    // "push" do with 160 78, even though the lower part is centred at 160 115.
    return list;
}

// Names are compared exactly, with upper and lower case distinct, and the first match wins, so a
// second entry under a used name would never be found. The search is linear: "charts" is the
// twelfth entry and takes twelve comparisons. That cost hardly matters to ArtLibrary, which keeps
// the parsed result and asks once for each name.
QString fragment(const QString& name)
{
    // Bound by reference on purpose: a plain auto would copy the whole vector of pairs on each
    // call.
    const auto& list = svg();
    // Only the name takes part in the match. The order of the entries has no effect on the result
    // as long as the names differ, so an entry can be added anywhere; an order that must stay
    // fixed matters only to callers that walk svg() themselves.
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == name; });
    // The end test has to come first, since the end iterator must not be dereferenced. An empty
    // result is not an error further on: ArtLibrary wraps it into a root element without children,
    // which gives an empty list, and an ArtFrame built from that list has no layers and composes a
    // fully transparent image. The found text is returned as a QString by value, which shares its
    // characters instead of copying them.
    return it == list.end() ? QString() : it->second;
}

} // namespace mirelto::ArtData
