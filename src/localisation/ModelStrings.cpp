/*
 * Holds the texts of the model generator as rows of an English template and its translations.
 * ModelStrings::table() passes the list to FeatureStrings::build on the first lookup in a table
 * language, and ML::t then finds a row by its template. The match is exact, including case and the
 * final full stop, so a template changed at its call site must be changed here too. Otherwise the
 * lookup falls back to the language's general table and then to English.
 */
#include "localisation/FeatureStrings.h"

namespace mirelto {

// English template, then es, fr, cs, tr, el, ar, hi, zh-Hans, ja, ko.
const std::vector<FeatureEntry>& ModelStrings::entries()
{
    // A translation is found by position alone. In the row "Style", "Stil" is the fourth value,
    // index 3, and "tr" has index 3 in the language order, so Turkish shows "Stil"; swapping two
    // values would show each in the wrong language without an error. A row with fewer than ten
    // values still compiles: the rest of the array is null, which build turns into empty strings
    // and lookup passes over. An eleventh value does not compile.
    static const std::vector<FeatureEntry> list = {
        {"Models",
         {"Modelos", "Modèles", "Modely", "Modeller", "Μοντέλα", "النماذج", "मॉडल", "模型", "モデル", "모델"}},
        {"Generate models",
         {"Generar modelos", "Générer les modèles", "Generovat modely", "Model oluştur", "Δημιουργία μοντέλων", "إنشاء النماذج", "मॉडल बनाएँ", "生成模型", "モデルを生成", "모델 생성"}},
        {"Types for Kotlin, Swift, Java or TypeScript, built from this JSON",
         {"Tipos para Kotlin, Swift, Java o TypeScript, generados a partir de este JSON", "Types pour Kotlin, Swift, Java ou TypeScript, générés à partir de ce JSON", "Typy pro Kotlin, Swift, Javu nebo TypeScript vytvořené z tohoto JSON", "Bu JSON'dan oluşturulan Kotlin, Swift, Java veya TypeScript türleri", "Τύποι για Kotlin, Swift, Java ή TypeScript, που δημιουργούνται από αυτό το JSON", "أنواع لـ Kotlin أو Swift أو Java أو TypeScript مبنية من JSON هذا", "इस JSON से बने Kotlin, Swift, Java या TypeScript टाइप", "根据此 JSON 生成的 Kotlin、Swift、Java 或 TypeScript 类型", "この JSON から作る Kotlin、Swift、Java、TypeScript の型", "이 JSON으로 만드는 Kotlin, Swift, Java 또는 TypeScript 타입"}},
        {"Style",
         {"Estilo", "Style", "Styl", "Stil", "Στυλ", "النمط", "शैली", "风格", "スタイル", "스타일"}},
        {"Root type",
         {"Tipo raíz", "Type racine", "Kořenový typ", "Kök tür", "Ριζικός τύπος", "النوع الجذري", "रूट टाइप", "根类型", "ルート型", "루트 타입"}},
        {"All fields optional",
         {"Todos los campos opcionales", "Tous les champs facultatifs", "Všechna pole volitelná", "Tüm alanlar isteğe bağlı", "Όλα τα πεδία προαιρετικά", "كل الحقول اختيارية", "सभी फ़ील्ड वैकल्पिक", "所有字段可选", "すべてのフィールドを省略可能にする", "모든 필드를 선택 사항으로"}},
        {"This body is not valid JSON.",
         {"Este cuerpo no es un JSON válido.", "Ce corps n'est pas du JSON valide.", "Toto tělo není platný JSON.", "Bu gövde geçerli bir JSON değil.", "Αυτό το σώμα δεν είναι έγκυρο JSON.", "هذا المحتوى ليس JSON صالحًا.", "यह बॉडी मान्य JSON नहीं है।", "此正文不是有效的 JSON。", "この本文は有効な JSON ではありません。", "이 본문은 올바른 JSON이 아닙니다."}},
        {"Models need a JSON object or an array of objects.",
         {"Los modelos necesitan un objeto JSON o un array de objetos.", "Les modèles nécessitent un objet JSON ou un tableau d'objets.", "Modely potřebují objekt JSON nebo pole objektů.", "Modeller için bir JSON nesnesi veya nesne dizisi gerekir.", "Τα μοντέλα χρειάζονται ένα αντικείμενο JSON ή έναν πίνακα αντικειμένων.", "تحتاج النماذج إلى كائن JSON أو مصفوفة من الكائنات.", "मॉडल के लिए JSON ऑब्जेक्ट या ऑब्जेक्ट्स का ऐरे चाहिए।", "生成模型需要一个 JSON 对象或对象数组。", "モデルには JSON オブジェクトかオブジェクトの配列が必要です。", "모델을 만들려면 JSON 객체나 객체 배열이 필요합니다."}},
        {"Keys become camelCase and keep the original name in the mapping.",
         {"Las claves pasan a camelCase y conservan el nombre original en el mapeo.", "Les clés passent en camelCase et gardent leur nom d'origine dans le mappage.", "Klíče se převedou na camelCase a původní název zůstane v mapování.", "Anahtarlar camelCase olur, özgün ad eşlemede korunur.", "Τα κλειδιά γίνονται camelCase και κρατούν το αρχικό όνομα στην αντιστοίχιση.", "تتحول المفاتيح إلى camelCase ويبقى الاسم الأصلي في الربط.", "कुंजियाँ camelCase में बदलती हैं और मूल नाम मैपिंग में बना रहता है।", "键名转为 camelCase，原始名称保留在映射中。", "キーは camelCase になり、元の名前はマッピングに残ります。", "키는 camelCase로 바뀌고 원래 이름은 매핑에 남습니다."}},
        {"TypeScript keeps the keys exactly as they arrive.",
         {"TypeScript conserva las claves tal como llegan.", "TypeScript garde les clés exactement telles qu'elles arrivent.", "TypeScript ponechá klíče přesně tak, jak přišly.", "TypeScript anahtarları tam olarak geldiği gibi korur.", "Το TypeScript κρατά τα κλειδιά ακριβώς όπως φτάνουν.", "يحتفظ TypeScript بالمفاتيح كما تصل تمامًا.", "TypeScript कुंजियों को ठीक वैसे ही रखता है जैसे वे आती हैं।", "TypeScript 会完全按原样保留键名。", "TypeScript ではキーを受け取ったとおりに残します。", "TypeScript는 키를 받은 그대로 유지합니다."}},
    };
    // The list is static, so the returned reference stays valid for the rest of the process.
    return list;
}

} // namespace mirelto
