#pragma once
// The end commands of the front end's timed screens: "<signal>:<argument>", posted as a flow
// signal to the screen's own node.

#include <string>

class fwFlowNode;

struct muloEndCommand
{
    std::string signal;
    std::string argument;
};

// Split at the first ':'; a command without one is the whole text as the signal, no argument.
muloEndCommand muloEndCommand_Split(const char* command);

// Posts the split command to the node (nothing without a node or a command).
void muloEndCommand_Post(fwFlowNode* node, const char* command);
