/*
 * Reads OpenSSH client configuration files for one host, keeping only the keywords Tablemill
 * connects with. ReadSshConfig runs one Reader over the files in order. Reader::file splits each
 * line and tracks whether the current Host or Match block applies. It follows Include recursively
 * and passes lines of an applying block to apply. Because config_ and the *Set_ flags persist
 * across files and includes, the first value seen anywhere wins, except IdentityFile, which
 * accumulates. Match criteria read values set on earlier lines, so line order changes the result.
 */
#include "SshConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "SshPatterns.h"

namespace tablemill {

namespace {

constexpr int kMaxIncludeDepth = 16;  // as OpenSSH: an Include loop ends instead of hanging

struct Line {
    QString keyword;  // lower case
    QStringList args;
    QString rest;  // everything after the keyword, for ProxyCommand
};

// "Keyword value", "Keyword=value", double quotes around values with spaces; a word starting
// with '#' ends the line.
Line Split(const QString& text) {
    Line line;
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    while (i < trimmed.size() && !trimmed[i].isSpace() && trimmed[i] != u'=') ++i;
    line.keyword = trimmed.left(i).toLower();
    while (i < trimmed.size() && trimmed[i].isSpace()) ++i;
    if (i < trimmed.size() && trimmed[i] == u'=') ++i;
    line.rest = trimmed.mid(i).trimmed();
    QString word;
    bool quoted = false, inWord = false;
    for (const QChar c : std::as_const(line.rest)) {
        // Quotes are dropped but start a word, so a bare "" yields one empty argument, and spaces
        // inside quotes stay in the word.
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord) line.args.append(word);
            word.clear();
            inWord = false;
        } else {
            // '#' starts a comment only at the start of an unquoted word; "a#b" stays one
            // argument.
            if (!inWord && c == u'#') break;
            word += c;
            inWord = true;
        }
    }
    if (inWord) line.args.append(word);
    return line;
}

QString ExpandHome(const QString& path) {
    // Only "~" and "~/..." are expanded; "~user/..." is left as written.
    if (path == u"~") return QDir::homePath();
    if (path.startsWith(QStringLiteral("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

class Reader {
  public:
    Reader(const QString& host, const QString& localUser) : host_(host), localUser_(localUser) {}

    // `base`: where a relative Include points (~/.ssh, or /etc/ssh for the system's file).
    void file(const QString& path, const QString& base, bool active, int depth);
    SshHostConfig result() const { return config_; }

  private:
    bool matchBlock(const QStringList& criteria) const;
    void include(const QStringList& patterns, const QString& base, bool active, int depth);
    void apply(const Line& line);

    QString host_;
    QString localUser_;
    SshHostConfig config_;
    bool userSet_ = false;
    bool identitiesOnlySet_ = false;
};

// "Match all", "Match host ...", "originalhost", "user", "localuser"; criteria Tablemill
// cannot judge (exec, canonical, final) leave the block out.
bool Reader::matchBlock(const QStringList& criteria) const {
    // "Match all" applies only as the sole criterion.
    if (criteria.size() == 1 && criteria[0].compare(u"all", Qt::CaseInsensitive) == 0) return true;
    // Criteria come as keyword-value pairs, each value a comma-separated pattern list; every pair
    // must hold for the block to apply.
    for (qsizetype i = 0; i + 1 < criteria.size(); i += 2) {
        QString what = criteria[i].toLower();
        const bool negated = what.startsWith(u'!');
        if (negated) what.remove(0, 1);
        QString subject;
        if (what == u"host") {
            // A HostName set on an earlier line replaces the given host here, while originalhost
            // always uses the given one.
            subject = config_.hostName.isEmpty() ? host_ : config_.hostName;
        } else if (what == u"originalhost") {
            subject = host_;
        } else if (what == u"user") {
            subject = config_.user.isEmpty() ? localUser_ : config_.user;
        } else if (what == u"localuser") {
            subject = localUser_;
        } else {
            return false;
        }
        // A pair fails when its match result equals its negation: "!user root" with user root
        // gives true == true, so the block is left out.
        if (SshPatternListMatch(subject, criteria[i + 1].split(u',')) == negated) return false;
    }
    // An odd count leaves a keyword without a value, and an empty Match names nothing; either
    // leaves the block out.
    return criteria.size() % 2 == 0 && !criteria.isEmpty();
}

void Reader::include(const QStringList& patterns, const QString& base, bool active, int depth) {
    for (const QString& written : patterns) {
        const QString path = QDir(base).absoluteFilePath(ExpandHome(written));
        const QFileInfo info(path);
        // The name part acts as a wildcard over regular files, sorted by name; a plain name that
        // does not exist reads nothing.
        const QStringList names = info.dir().entryList({info.fileName()}, QDir::Files, QDir::Name);
        for (const QString& name : names) {
            // active is passed by value, so Host lines inside the included file do not change the
            // including file's block state once it returns.
            file(info.dir().filePath(name), base, active, depth + 1);
        }
    }
}

void Reader::apply(const Line& line) {
    const QString value = line.args.value(0);
    // A keyword with no value changes nothing.
    if (line.args.isEmpty()) return;
    if (line.keyword == u"hostname" && config_.hostName.isEmpty()) {
        config_.hostName = value;
    } else if (line.keyword == u"port" && config_.port == 0) {
        config_.port = value.toInt();
    } else if (line.keyword == u"user" && !userSet_) {
        config_.user = value;
        userSet_ = true;
    } else if (line.keyword == u"identityfile") {
        config_.identityFiles.append(value);
    } else if (line.keyword == u"identitiesonly" && !identitiesOnlySet_) {
        config_.identitiesOnly = value.compare(u"yes", Qt::CaseInsensitive) == 0;
        identitiesOnlySet_ = true;
    } else if (config_.proxyJump.isEmpty() && config_.proxyCommand.isEmpty()) {
        // ProxyJump and ProxyCommand share one place: whichever comes first wins.
        if (line.keyword == u"proxyjump") config_.proxyJump = value;
        // ProxyCommand takes the rest of the line unsplit, keeping its spaces and quotes as
        // written.
        if (line.keyword == u"proxycommand") config_.proxyCommand = line.rest;
    }
}

void Reader::file(const QString& path, const QString& base, bool active, int depth) {
    QFile input(path);
    // Files nested past the depth limit, missing files and unreadable files are all skipped
    // without an error.
    if (depth > kMaxIncludeDepth || !input.open(QIODevice::ReadOnly)) return;
    QTextStream stream(&input);
    for (QString text; stream.readLineInto(&text);) {
        const Line line = Split(text);
        if (line.keyword.isEmpty() || line.keyword.startsWith(u'#')) continue;
        if (line.keyword == u"host") {
            // A Host line replaces the block state; since files start active, lines before any
            // Host or Match apply to every host.
            active = SshPatternListMatch(host_, line.args);
        } else if (line.keyword == u"match") {
            active = matchBlock(line.args);
        } else if (line.keyword == u"include") {
            include(line.args, base, active, depth);
        } else if (active) {
            apply(line);
        }
    }
}

}  // namespace

QStringList SshConfigFiles() {
    // The user's file comes first, so under first-value-wins its values override the system's.
    return {QDir::homePath() + QStringLiteral("/.ssh/config"),
            QStringLiteral("/etc/ssh/ssh_config")};
}

SshHostConfig ReadSshConfig(const QString& host, const QStringList& files,
                            const QString& localUser) {
    Reader reader(host, localUser);
    // Each top-level file's folder becomes its Include base, so relative includes in
    // /etc/ssh/ssh_config resolve under /etc/ssh.
    for (const QString& path : files) reader.file(path, QFileInfo(path).absolutePath(), true, 0);
    return reader.result();
}

}  // namespace tablemill
