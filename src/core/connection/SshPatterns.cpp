/*
 * Matches host names against OpenSSH-style globs and pattern lists. The list match calls the glob
 * on each entry, and the glob is a recursive, case-insensitive walk over both strings.
 */
#include "SshPatterns.h"

namespace tablemill {

namespace {

// A '*' tries every split point, the empty tail first. For "DB-1" against "db*", the rest of the
// pattern (empty) is tried against "-1", then "1", then "", and matches at the last.
bool GlobFrom(QStringView name, QStringView pattern) {
    while (!pattern.isEmpty()) {
        const QChar p = pattern.front();
        if (p == u'*') {
            pattern = pattern.mid(1);
            for (qsizetype skip = 0; skip <= name.size(); ++skip) {
                if (GlobFrom(name.mid(skip), pattern)) return true;
            }
            return false;
        }
        if (name.isEmpty()) return false;
        if (p != u'?' && p.toLower() != name.front().toLower()) return false;
        name = name.mid(1);
        pattern = pattern.mid(1);
    }
    return name.isEmpty();
}

}  // namespace

bool SshGlobMatch(const QString& name, const QString& pattern) {
    return GlobFrom(name, pattern);
}

bool SshPatternListMatch(const QString& name, const QStringList& patterns) {
    bool matched = false;
    for (const QString& pattern : patterns) {
        if (pattern.startsWith(u'!')) {
            // A negated match ends the search at once, wherever it stands in the list. For
            // example, ["*.corp", "!db.corp"] rejects "db.corp". An empty list matches nothing.
            if (SshGlobMatch(name, pattern.mid(1))) return false;
        } else if (SshGlobMatch(name, pattern)) {
            matched = true;
        }
    }
    return matched;
}

}  // namespace tablemill
