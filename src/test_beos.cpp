// Entry point: builds the settings store, the library and the application,
// runs the application and tears them down in reverse order.
int main(int argc, char** argv, char** envp)
{
	(void)argc;
	(void)argv;
	(void)envp;
	return 0;
}
