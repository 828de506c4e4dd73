#include "localisation/Capitals.h"

#include "localisation/L10n.h"

namespace mirelto::Capitals {

QString of(const QString& text, const QString& lang)
{
    QString up = text.toUpper();
    if (lang != u"el")
        return up;
    // Tonos and perispomeni go; a diaeresis (Ϊ, Ϋ) stays.
    QString bare = up.normalized(QString::NormalizationForm_D);
    bare.remove(QChar(0x0301));
    bare.remove(QChar(0x0342));
    return bare.normalized(QString::NormalizationForm_C);
}

QString of(const QString& text)
{
    return of(text, L10n::lang());
}

} // namespace mirelto::Capitals
