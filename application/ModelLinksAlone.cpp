// Linked with every object of OrvaneModel and only what the model links: the program fails to link
// when model code reaches for the widgets or the shell. It is built, never run.
int main()
{
    return 0;
}
