/*
 * Lists the machine's converters, and the simulated one with --simulate, each described from a
 * probe of its device node, as a table or, with --json, in the result.
 */
#include <string>
#include <vector>

#include "cli/CliConverterHub.h"
#include "cli/CliConverterList.h"
#include "cli/CliJson.h"
#include "cli/CliVerbs.h"

namespace quorfw {

// quorfwupdate converters: the converters of the machine, and whether the user may open each.
int RunConvertersVerb(const CliArguments& arguments, CliContext& context)
{
    std::string error;
    const auto hub = MakeCliConverterHub(arguments, context, error);
    if (!hub) {
        context.err << "quorfwupdate converters: " << error << '\n';
        return kExitUsage;
    }
    std::vector<ConverterEntry> entries;
    for (const std::string& id : hub->Enumerate()) {
        entries.push_back(DescribeConverter(id, ProbeDevice));
    }
    if (arguments.json) {
        // Only the result is filled here; the result event itself is written after the verb
        // returns.
        CliJson& list = context.result["converters"] = CliJson::array();
        for (const ConverterEntry& entry : entries) {
            list.push_back(ConverterJson(entry));
        }
    } else if (entries.empty()) {
        // Finding no converter is still a successful run, told only on stderr.
        context.err << "No bus converter found. Connect one, or add the simulated installation with --simulate.\n";
    } else {
        WriteConverterTable(context.out, entries);
    }
    return kExitOk;
}

}  // namespace quorfw
