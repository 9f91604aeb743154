/* A library that looks like libmp3lame but has only its first function:
   the library encoder must refuse it. */
void* lame_init(void)
{
    return 0;
}
