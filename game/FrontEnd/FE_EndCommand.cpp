/*
 * Cuts a command string into signal and argument and posts the pair to a flow node.
 */
#include "FrontEnd/FE_EndCommand.h"

#include <cstring>

#include "GameFlow/FW_FlowNode.h"

muloEndCommand muloEndCommand_Split(const char* command)
{
    muloEndCommand split;
    if (command == nullptr)
        return split;
    const char* colon = std::strchr(command, ':');
    if (colon == nullptr)
    {
        split.signal = command;
        return split;
    }
    // Later colons stay in the argument: "a:b:c" gives "a" and "b:c", and "a:" gives an empty
    // argument.
    split.signal.assign(command, colon);
    split.argument = colon + 1;
    return split;
}

void muloEndCommand_Post(fwFlowNode* node, const char* command)
{
    if (node == nullptr || command == nullptr)
        return;
    const muloEndCommand split = muloEndCommand_Split(command);
    fwFlowNode::PostSignal(node, crString(split.signal.c_str()), crString(split.argument.c_str()));
}
