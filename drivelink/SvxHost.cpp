#include "drivelink/SvxHost.h"

#include "drivelink/SvxConnection.h"

bool CSvxHost::PollStatus() {
    CSvxConnection* link = Connection();
    return link && link->PollStatus();
}
