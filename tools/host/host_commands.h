// The modes of our command-line host. Each returns the process exit code and
// prints its report to out (errors to err).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ZADRIX::Host
{

int RunHostCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace ZADRIX::Host
