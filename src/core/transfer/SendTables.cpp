/*
 * Builds a SendRun for the selected tables of the source side and returns the report its run()
 * produces.
 */
#include "SendTables.h"

#include "SendRun.h"

namespace tablemill {

SendReport SendTables(UserInterface& ui, const ProfileSource& profiles, TableList& list1,
                      TableList& list2, Side source, const SendOptions& options) {
    SendRun send(ui, profiles, list1, list2, source, options);
    return send.run();
}

}  // namespace tablemill
