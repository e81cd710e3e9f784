// A bottom floor that calls a name only the floor above it defines: the link check names it.
int flHigh_Value();

int flLow_Value()
{
    return flHigh_Value() + 1;
}
