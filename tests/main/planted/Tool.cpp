// A program that is no test program: its own main is its business.
int main() { return 0; }
