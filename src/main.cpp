// PROVISIONAL entry point until the real terminal back end and start-up land.
int main() { return 0; }
