// The floor above: it calls down, which the link check allows.
int flLow_Value();

int flHigh_Value()
{
    return 41;
}

int flHigh_Sum()
{
    return flLow_Value() + flHigh_Value();
}
