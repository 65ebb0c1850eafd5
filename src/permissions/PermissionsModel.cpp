#include "permissions/PermissionsModel.h"

#include "core/Services.h"

namespace qc {

PermissionsModel::PermissionsModel(Services& services) : services_(services) {}

PermissionsModel& PermissionsModel::shared() {
    return Services::current().get<PermissionsModel>();
}

void PermissionsModel::refresh() {}

} // namespace qc
