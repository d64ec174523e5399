#pragma once

#include <QString>
#include <QStringList>

namespace tablemill {

// True when `name` matches the glob `pattern` ('*' any run, '?' one character), ignoring case as
// OpenSSH does for host names.
bool SshGlobMatch(const QString& name, const QString& pattern);

// OpenSSH's pattern lists (a config's Host line, a known hosts line's names): true when some
// pattern matches `name` and no negated one ("!pattern") does.
bool SshPatternListMatch(const QString& name, const QStringList& patterns);

}  // namespace tablemill
