/* Stand-in: mach port names, which IOKit object handles are. */
#ifndef STANDIN_MACH_PORT_H
#define STANDIN_MACH_PORT_H

typedef unsigned int mach_port_t;

#define MACH_PORT_NULL 0

#endif
