#pragma once

#include <string>

namespace vellora {

class Resource;

// Reads a file of the resources folder into a resource and files its name relative to that
// folder (a file outside it by its bare name), so shipped content is the same whichever
// folder it was made in.
void loadShipped(Resource &resource, const std::string &resourcesDir, const std::string &file);

} // namespace vellora
