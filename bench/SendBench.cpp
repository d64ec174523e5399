// Sends tables from one database to another with the core's SendTables, the way the tables
// screen does, for bench/transfer when no command-line program is at hand.
//
//   tablemill-send-bench [--verify] [--structure=full] HOST PORT USER SOURCE_DB DESTINATION_DB
//                        TABLE...
//
// The options are the send's SendOptions::verify and SendStructure::Full. The password comes
// from TABLEMILL_BENCH_PASSWORD. Any box the Send shows is printed and makes the exit status 1.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "app/UserInterface.h"
#include "tables/TableList.h"
#include "transfer/SendTables.h"

using namespace tablemill;

namespace {

class ConsoleUser : public UserInterface {
  public:
    Answer messageBox(const QString& text, const QString& title, Buttons buttons, Icon) override {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
        ++boxes;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    void setPointer(Pointer p) override { pointer_ = p; }
    Pointer pointer() const override { return pointer_; }
    void setProgress(double) override {}
    void processEvents() override { QCoreApplication::processEvents(); }

    int boxes = 0;

  private:
    Pointer pointer_ = Pointer::Default;
};

class ArgumentProfiles : public ProfileSource {
  public:
    ArgumentProfiles(ConnectionProfile one, ConnectionProfile two) : one_(one), two_(two) {}
    ConnectionProfile profile(Side side) const override { return side == Side::One ? one_ : two_; }

  private:
    ConnectionProfile one_;
    ConnectionProfile two_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    SendOptions options;
    options.verify = args.removeAll(QStringLiteral("--verify")) > 0;
    if (args.removeAll(QStringLiteral("--structure=full")) > 0)
        options.structure = SendStructure::Full;
    if (args.size() < 7) {
        std::fprintf(stderr,
                     "usage: %s [--verify] [--structure=full] HOST PORT USER SOURCE_DB "
                     "DESTINATION_DB TABLE...\n",
                     argv[0]);
        return 2;
    }
    const QString password = qEnvironmentVariable("TABLEMILL_BENCH_PASSWORD");
    const ArgumentProfiles profiles({args[1], args[3], password, args[4], args[2]},
                                    {args[1], args[3], password, args[5], args[2]});
    TableList list1;
    TableList list2;
    list1.append(args.mid(6));
    for (int i = 0; i < list1.count(); ++i) list1.setSelected(i, true);
    list1.setCurrentIndex(0);
    ConsoleUser user;
    SendTables(user, profiles, list1, list2, Side::One, options);
    return user.boxes == 0 ? 0 : 1;
}
