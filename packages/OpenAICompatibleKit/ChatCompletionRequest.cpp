#include "OpenAICompatibleKit/ChatCompletionRequest.h"

#include <utility>

using Message = ChatCompletionRequest::Message;

Message::Message(Role role, std::string content) : role_(role), content_(std::move(content)) {}

Message::Message(Role role, std::vector<ContentPart> imageParts) : role_(role), content_(std::move(imageParts)) {}

ChatCompletionRequest::ChatCompletionRequest(std::string model, std::string systemInstructions, std::string userInput)
    : model_(std::move(model)), messages_{Message(Message::Role::system, std::move(systemInstructions)),
                                          Message(Message::Role::user, std::move(userInput))}
{
}

ChatCompletionRequest::ChatCompletionRequest(std::string model, std::string systemInstructions, std::string userPrompt,
                                             std::string userImageDataURL)
    : model_(std::move(model)), messages_{Message(Message::Role::system, std::move(systemInstructions)),
                                          Message(Message::Role::user,
                                                  std::vector<Message::ContentPart>{
                                                      {Message::ContentPart::Text{std::move(userPrompt)}},
                                                      {Message::ContentPart::ImageURL{std::move(userImageDataURL)}},
                                                  })}
{
}
