// tablemill-icons DIR SIZE...: writes the application icon, as the windows draw it, for the
// desktop's hicolor theme, as DIR/NxN/apps/tablemill.png for each size N. Runs at build time
// (cmake/Install.cmake holds the sizes); never installed.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "app/AppIcon.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: tablemill-icons DIR SIZE...\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        const QString path = folder + QStringLiteral("/tablemill.png");
        if (size <= 0 || !QDir().mkpath(folder) ||
            !tablemill::AppIconImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "tablemill-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
