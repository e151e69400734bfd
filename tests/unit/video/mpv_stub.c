/* A library that looks like libmpv but lacks mpv_command_async: the loader must refuse it. */
int mpv_create(void) { return 0; }
/* Every export has the same empty signature and returns 0, because only the names are resolved;
   the loader looks each one up with dlsym. */
int mpv_initialize(void) { return 0; }
int mpv_destroy(void) { return 0; }
int mpv_terminate_destroy(void) { return 0; }
int mpv_set_option(void) { return 0; }
int mpv_set_option_string(void) { return 0; }
int mpv_command(void) { return 0; }
int mpv_command_string(void) { return 0; }
int mpv_set_property(void) { return 0; }
int mpv_set_property_string(void) { return 0; }
int mpv_get_property(void) { return 0; }
int mpv_get_property_string(void) { return 0; }
int mpv_observe_property(void) { return 0; }
int mpv_wait_event(void) { return 0; }
int mpv_free(void) { return 0; }
int mpv_free_node_contents(void) { return 0; }
int mpv_error_string(void) { return 0; }
