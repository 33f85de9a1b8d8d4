#pragma once

#include "SSHConfigDirective.h"

// Which Host and Match sections can apply to a host name, judged without running anything.
namespace SSHConfigPatterns {

// OpenSSH's "*" and "?" wildcards; letter case is ignored.
bool matches(const QString& name, const QString& pattern);

// A Host line applies when one of its patterns matches and none of its "!" patterns does.
// A Match line applies unless one of its host or originalhost lists rules the name out:
// user, exec and the other criteria depend on things known only when ssh runs, so they
// count as applying.
bool mayApply(const SSHConfigDirective& sectionStart, const QString& name);

} // namespace SSHConfigPatterns
