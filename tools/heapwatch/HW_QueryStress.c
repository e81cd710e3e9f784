// tw_querystress: draws on a surfaceless EGL context with occlusion queries asked the way the
// engine asks them (begin, draw, end; later "available?", a flush when not, the result once
// available), many per frame, so that a run under the heap quarantine shows whether the driver
// writes into memory it has freed around its query fences.
// Usage: tw_querystress [frames] [queries per frame] [triangles per query] [1: ask at once after
// the end, not a frame later; 2: no queries, a flush after every draw, so that the driver ends and
// reuses its scenes while their fences are signalled]
#define GL_GLEXT_PROTOTYPES 1
#define EGL_EGLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? atoi(argv[1]) : 300;
    const int queriesPerFrame = argc > 2 ? atoi(argv[2]) : 64;
    const int triangles = argc > 3 ? atoi(argv[3]) : 8;
    const int atOnce = argc > 4 ? atoi(argv[4]) : 0;
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL) || !eglBindAPI(EGL_OPENGL_API))
    {
        fprintf(stderr, "querystress: no surfaceless EGL display\n");
        return 2;
    }
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, NULL);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        fprintf(stderr, "querystress: no context\n");
        return 2;
    }
    GLuint framebuffer = 0;
    GLuint buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 512, 512);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 512, 512);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        fprintf(stderr, "querystress: framebuffer incomplete\n");
        return 2;
    }
    glViewport(0, 0, 512, 512);
    glEnable(GL_DEPTH_TEST);
    GLuint* queries = calloc((size_t)queriesPerFrame, sizeof(GLuint));
    glGenQueries(queriesPerFrame, queries);
    unsigned long long samples = 0;
    unsigned long flushes = 0;
    for (int frame = 0; frame < frames; ++frame)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int index = 0; atOnce == 2 && index < queriesPerFrame; ++index)
        {
            glBegin(GL_TRIANGLES);
            for (int triangle = 0; triangle < triangles; ++triangle)
            {
                const float x = (float)((index * 7 + triangle * 13 + frame) % 64) / 32.0f - 1.0f;
                glVertex3f(x, -0.5f, 0.0f);
                glVertex3f(x + 0.5f, -0.5f, 0.0f);
                glVertex3f(x, 0.5f, 0.0f);
            }
            glEnd();
            glFlush();
            ++flushes;
        }
        for (int index = 0; atOnce != 2 && index < queriesPerFrame; ++index)
        {
            // Last frame's result first, as the engine reads it before it begins again.
            if (frame > 0 && !atOnce)
            {
                GLuint available = 0;
                glGetQueryObjectuiv(queries[index], GL_QUERY_RESULT_AVAILABLE, &available);
                if (available == 0)
                {
                    glFlush();
                    ++flushes;
                    glGetQueryObjectuiv(queries[index], GL_QUERY_RESULT_AVAILABLE, &available);
                }
                if (available != 0)
                {
                    GLuint result = 0;
                    glGetQueryObjectuiv(queries[index], GL_QUERY_RESULT, &result);
                    samples += result;
                }
            }
            glBeginQuery(GL_SAMPLES_PASSED, queries[index]);
            glBegin(GL_TRIANGLES);
            for (int triangle = 0; triangle < triangles; ++triangle)
            {
                const float x = (float)((index * 7 + triangle * 13 + frame) % 64) / 32.0f - 1.0f;
                const float y = (float)((index * 11 + triangle * 5) % 64) / 32.0f - 1.0f;
                glColor3f(x, y, 0.5f);
                glVertex3f(x, y, 0.1f * (float)(triangle % 8) - 0.4f);
                glVertex3f(x + 0.5f, y, 0.0f);
                glVertex3f(x, y + 0.5f, 0.2f);
            }
            glEnd();
            glEndQuery(GL_SAMPLES_PASSED);
            if (atOnce)
            {
                GLuint available = 0;
                glGetQueryObjectuiv(queries[index], GL_QUERY_RESULT_AVAILABLE, &available);
                if (available == 0)
                {
                    glFlush();
                    ++flushes;
                    glGetQueryObjectuiv(queries[index], GL_QUERY_RESULT_AVAILABLE, &available);
                }
                if (available != 0)
                {
                    GLuint result = 0;
                    glGetQueryObjectuiv(queries[index], GL_QUERY_RESULT, &result);
                    samples += result;
                }
            }
            else if (index % 8 == 7)
                glFlush();
        }
        glFlush();
    }
    glFinish();
    printf("querystress: %d frames, %d queries a frame, %llu samples, %lu flushes\n", frames, queriesPerFrame, samples,
           flushes);
    glDeleteQueries(queriesPerFrame, queries);
    free(queries);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}
